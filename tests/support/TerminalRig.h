#pragma once

#include "FakeWebClient.h"

#include "RecordingDialogs.h"
#include "catalogue/FirmwareCatalogue.h"
#include "session/Session.h"
#include "terminal/IdentificationState.h"
#include "terminal/Page5State.h"
#include "terminal/SessionWizardHost.h"
#include "terminal/TerminalContext.h"

#include "QtPrinters.h"

// A session of one terminal type on the configuration or update road, entered on page 5, with the
// catalogue the program ships.
struct TerminalRig
{
    explicit TerminalRig(const QString& type, bool updateMode = false, bool admin = false, bool user = true)
    {
        ParseFirmwareCatalogue(BuiltInCatalogue(), session.Catalogue);
        session.DevType = type;
        session.DevAddr = QStringLiteral("192.168.1.1");
        session.UseAdminAccount = admin;
        session.UseUserAccount = user;
        session.UpdateMode = updateMode;
        if (updateMode)
            ApplyUpdateModeLinks(session.NavLinks);
        else
            ApplyConfigModeLinks(session.NavLinks);
        host.EnterPage(Pages::Identification);
        dialogs.answer = false;
    }

    Session session;
    FakeWebClient web;
    RecordingDialogs dialogs;
    SessionWizardHost host{session};
    Page5State page;
    IdentificationState ident;
    TerminalContext context{session, web, dialogs, host, page, ident};
};
