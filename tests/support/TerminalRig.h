#pragma once

#include "FakeWebClient.h"

#include "RecordingDialogs.h"
#include "core/catalogue/FirmwareCatalogue.h"
#include "core/session/Session.h"
#include "core/identify/IdentificationState.h"
#include "core/identify/Page5State.h"
#include "core/session/SessionWizardHost.h"
#include "core/identify/TerminalContext.h"

#include "QtPrinters.h"

// A session of one terminal type on the configuration or update road, entered on page 5, with the
// catalogue the program ships.
struct TerminalRig
{
    explicit TerminalRig(const QString& type, bool updateMode = false, bool admin = false, bool user = true)
    {
        Enter(session, host, type, QStringLiteral("192.168.1.1"), updateMode, admin, user);
        dialogs.answer = false;
    }

    // A session of a terminal of `type` at `address` on its road, with the shipped catalogue, on page 5.
    static void Enter(Session& session, SessionWizardHost& host, const QString& type, const QString& address,
                      bool updateMode, bool admin, bool user)
    {
        ParseFirmwareCatalogue(BuiltInCatalogue(), session.Catalogue);
        session.DevType = type;
        session.DevAddr = address;
        session.UseAdminAccount = admin;
        session.UseUserAccount = user;
        session.UpdateMode = updateMode;
        if (updateMode)
            ApplyUpdateModeLinks(session.NavLinks);
        else
            ApplyConfigModeLinks(session.NavLinks);
        host.EnterPage(Pages::Identification);
    }

    Session session;
    FakeWebClient web;
    RecordingDialogs dialogs;
    SessionWizardHost host{session};
    Page5State page;
    IdentificationState ident;
    TerminalContext context{session, web, dialogs, host, page, ident};
};
