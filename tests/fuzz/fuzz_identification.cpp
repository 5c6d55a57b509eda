// Identification of a terminal as every road runs it: the information page's parsers, the version
// decisions, the permission probes, the model check and the other types' pages after a missing one, with
// every page the run fetches taken from the input.
#include "FuzzInput.h"
#include "FuzzWebClient.h"
#include "RecordingDialogs.h"
#include "core/catalogue/FirmwareCatalogue.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"
#include "core/identify/Identification.h"
#include "core/identify/IdentificationRun.h"
#include "core/identify/IdentificationState.h"
#include "core/identify/Page5State.h"
#include "core/session/SessionWizardHost.h"
#include "core/identify/TerminalContext.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FirmwareCatalogue catalogue = [] {
        FirmwareCatalogue c;
        ParseFirmwareCatalogue(BuiltInCatalogue(), c);
        return c;
    }();
    FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    const auto& types = TerminalTypes();
    Session session;
    session.Catalogue = catalogue;
    session.UseAdminAccount = choice & 0x10;
    session.UseUserAccount = choice & 0x20;
    session.UpdateMode = choice & 0x40;
    session.DevType = types.at((choice & 0x0f) % types.size()).type;
    QList<QString> pages;
    for (const QByteArray& chunk : in.Chunks())
        pages << FuzzInput::Text(chunk, choice & 0x80);
    FuzzWebClient web(pages);
    RecordingDialogs dialogs;
    SessionWizardHost host(session);
    Page5State page;
    IdentificationState ident;
    TerminalContext context{session, web, dialogs, host, page, ident};
    Identification identification(context);
    const auto result = IdentificationRun::Run(identification, context, 0, true);
    const auto outcome = result.outcome;
    // Each run asks a bounded number of pages: the information page (twice at most), the probes', and
    // after a missing information page the two other types' ones.
    if (web.requests > 18)
        std::abort();
    // Another type is named only as the type list names it, and never the chosen one's family.
    if (!result.looksLike.isEmpty() &&
        (IdentificationRun::TypeNamedBy(result.looksLike) != result.looksLike ||
         IdentificationRun::Fits(result.looksLike, session.DevType)))
        std::abort();
    // Whatever the pages held, a run that read its information page leaves a terminal record behind.
    if (outcome != Identification::Outcome::FetchFailed && !session.Device)
        std::abort();
    return 0;
}
