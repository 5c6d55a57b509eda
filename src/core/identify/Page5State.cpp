#include "core/identify/Page5State.h"

QString Page5State::VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::UpdateNeeded:
        return QStringLiteral("update needed");
    case Verdict::NoUpdateNeeded:
        return QStringLiteral("no update needed");
    case Verdict::RollBack:
        return QStringLiteral("roll back offered");
    case Verdict::None:
        break;
    }
    return QString();
}

void Page5State::NewTerminal()
{
    DevText.clear();
    picture = Picture::Info;
}

void Page5State::Asking(bool kma)
{
    BtnUpdateEnabled = false;
    VersionText.clear();
    AttText = QStringLiteral("Идет запрос данных...");
    verdict = Verdict::None;
    if (kma)
        picture = Picture::Info;
    GBUpdateInfoVisible = kma;
}

void Page5State::ShowVerdict(UpdateVerdict found, const QString& text)
{
    AttText = text;
    switch (found) {
    case UpdateVerdict::UpdateNeeded:
        verdict = Verdict::UpdateNeeded;
        BtnUpdateCaption = Texts::UpdateButton;
        BtnUpdateEnabled = true;
        picture = Picture::Att;
        break;
    case UpdateVerdict::RollBack:
        verdict = Verdict::RollBack;
        BtnUpdateCaption = QStringLiteral("Откатить");
        BtnUpdateEnabled = true;
        picture = Picture::Ok;
        break;
    case UpdateVerdict::SameRelease:
        // A roll-back offer of an earlier run is not left on the disabled button.
        BtnUpdateCaption = Texts::UpdateButton;
        [[fallthrough]];
    case UpdateVerdict::NoUpdateNeeded:
        verdict = Verdict::NoUpdateNeeded;
        BtnUpdateEnabled = false;
        picture = Picture::Ok;
        break;
    }
}

void Page5State::ShowKmbVersion()
{
    BtnUpdateEnabled = false;
    GBUpdateInfoVisible = false;
    picture = Picture::None;
}

void Page5State::ShowFailure(const QString& text)
{
    AttText = text;
    BtnUpdateEnabled = false;
    verdict = Verdict::None;
    picture = Picture::Att;
}
