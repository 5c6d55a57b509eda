#pragma once

#include "TerminalRig.h"

#include "platform/CurlWebClient.h"
#include "SimRunner.h"
#include "core/catalogue/FirmwareCatalogue.h"
#include "core/identify/Identification.h"

#include <QJsonObject>
#include <memory>

// A simulated terminal and the wizard's identification pointed at it through the real web client.
struct IdentifyRig
{
    IdentifyRig(const QString& type, const QString& firmware, const QJsonObject& scenario = {}, bool updateMode = false,
                bool admin = false, bool user = true)
        : sim(SimRunner::Start(Options(type, firmware, scenario)))
        , session(SettingsFor(sim->Port()))
    {
        TerminalRig::Enter(session, host, type, sim->Address(), updateMode, admin, user);
        session.ApplyWebAccount(type);
        web.totalTimeoutMs = 10000;
        dialogs.answer = false;
    }

    static SimOptions Options(const QString& type, const QString& firmware, const QJsonObject& scenario)
    {
        SimOptions o;
        o.type = type;
        o.firmware = firmware;
        o.scenario = scenario;
        return o;
    }

    static Settings SettingsFor(int port)
    {
        Settings s;
        s.httpPort = port;
        return s;
    }

    Identification::Outcome Identify() { return identification.ConnectionToDevice(false); }
    QStringList Targets() const { return sim->JournalTargets(); }

    std::unique_ptr<SimRunner> sim;
    Session session;
    CurlWebClient web{session};
    RecordingDialogs dialogs;
    SessionWizardHost host{session};
    Page5State page;
    IdentificationState ident;
    TerminalContext context{session, web, dialogs, host, page, ident};
    Identification identification{context};
};
