#include "core/identify/UpdateDecision.h"
#include "core/Texts.h"

#include "core/Dialogs.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"
#include "core/identify/TerminalContext.h"
#include "core/web/TextCut.h"
#include "core/web/VersionFormatError.h"
#include "core/session/WizardHost.h"

using TextCut::Copy;
using TextCut::Pos;
using Verdict = IdentificationView::UpdateVerdict;

namespace {

int32_t Number(const QString& text, const QString& version)
{
    bool ok = false;
    const int32_t value = text.toInt(&ok, 10);
    if (!ok)
        throw VersionFormatError(version);
    return value;
}

int32_t Saved(const CatalogueEntry& entry, int index)
{
    return entry.Version.value(index, 0);
}

} // namespace

void UpdateDecision::ShowVerdict(IdentificationView::UpdateVerdict verdict, const QString& text)
{
    c_.view.ShowVerdict(verdict, text);
    c_.host.ShowBackButton(true);
    // In update mode the only way forward is the update button.
    c_.host.ShowNextButton(!c_.session.UpdateMode);
}

QString UpdateDecision::CheckKmaVersion(const QString& line)
{
    WriteLog(line);
    const int h = Pos(QStringLiteral("#"), line);
    const int sp = Pos(QStringLiteral(" "), line);
    const QString s = Copy(line, h + 1, sp - h).trimmed();
    WriteLog(s);

    int32_t m = 0, b1 = 0, b2 = 0;
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        m = 1;
        b1 = Number(s, s);
        b2 = 0;
    } else {
        m = Number(s.left(dot), s);
        if (m <= 100) {
            const qsizetype dot2 = s.indexOf(QLatin1Char('.'), dot + 1);
            if (dot2 < 0)
                throw VersionFormatError(s);
            b1 = Number(s.mid(dot + 1, dot2 - dot - 1), s);
            b2 = Number(s.mid(dot2 + 1), s);
        } else {
            b1 = m;
            m = 4;
            b2 = 0;
        }
    }

    const CatalogueEntry& saved = c_.session.Catalogue.KmaRgEntry;
    const int32_t s1 = Saved(saved, 0), s2 = Saved(saved, 1), s3 = Saved(saved, 2);
    TDevice& device = c_.session.EnsureDevice();
    device.FwMajor = m;
    device.FwMinor = b1;
    WriteLog(QStringLiteral("On device _mbild=%1, _bild=%2, _bbild=%3; saved mbild=%4, bild=%5, bbild=%6")
                 .arg(m)
                 .arg(b1)
                 .arg(b2)
                 .arg(s1)
                 .arg(s2)
                 .arg(s3));
    if (m < s1) {
        WriteLog(QStringLiteral("if 1"));
        ShowVerdict(Verdict::UpdateNeeded, Texts::UpdateNeeded);
    } else if (m == s1 && (b1 < s2 || (b1 == s2 && b2 < s3))) {
        WriteLog(QStringLiteral("if 2"));
        ShowVerdict(Verdict::UpdateNeeded, Texts::UpdateNeeded);
    } else {
        WriteLog(QStringLiteral("if 3"));
        WriteLog(QStringLiteral("if 4"));
        ShowVerdict(Verdict::NoUpdateNeeded, Texts::NoUpdateNeeded);
    }
    // One version text everywhere, and the whole one: not the shortened form the numbers were judged by.
    device.FwVersion = s;
    return s;
}

QString UpdateDecision::CheckKmaRevBVersion(const QString& version)
{
    const QString t = version.trimmed();
    WriteLog(QStringLiteral("CheckKmaRevBVersion::") + t);

    int32_t a = 0, c = 0, d = 0, e = 0;
    if (!t.contains(QLatin1Char('.'))) {
        a = 1;
        c = Number(t, t);
    } else {
        // a, c, d up to the next point each; e is all that follows the third point.
        QStringList parts;
        QString rest = t;
        for (int i = 0; i < 3; ++i) {
            const qsizetype dot = rest.indexOf(QLatin1Char('.'));
            if (dot < 0)
                break;
            parts << rest.left(dot);
            rest = rest.mid(dot + 1);
        }
        parts << rest;
        int32_t* targets[] = {&a, &c, &d, &e};
        for (qsizetype i = 0; i < parts.size(); ++i)
            *targets[i] = Number(parts.at(i), t);
    }

    const CatalogueEntry& saved = c_.session.Catalogue.KmaRevBEntry;
    const int32_t s1 = Saved(saved, 0), s2 = Saved(saved, 1), s3 = Saved(saved, 2), s4 = Saved(saved, 3);
    TDevice& device = c_.session.EnsureDevice();
    device.FwMajor = a;
    device.FwMinor = c;
    WriteLog(QStringLiteral("CurFW::%1.%2.%3.%4 SavedFW::%5.%6.%7.%8")
                 .arg(a)
                 .arg(c)
                 .arg(d)
                 .arg(e)
                 .arg(s1)
                 .arg(s2)
                 .arg(s3)
                 .arg(s4));

    const QString needed =
        QStringLiteral("Неоходимо обновить ПО до версии %1.%2.%3.%4").arg(s1).arg(s2).arg(s3).arg(s4);
    QString prefix;
    if (a < s1) {
        prefix = QStringLiteral("1::");
        ShowVerdict(Verdict::UpdateNeeded, needed);
    } else if (c < s2 || (c == s2 && d < s3) || (c == s2 && d == s3 && e < s4)) {
        // The first number is not looked at again: a newer line is still judged by the others.
        prefix = QStringLiteral("2::");
        ShowVerdict(Verdict::UpdateNeeded, needed);
    } else if (!c_.session.UpdateMode) {
        prefix = QStringLiteral("3::");
        ShowVerdict(Verdict::NoUpdateNeeded, Texts::NoUpdateNeeded);
    } else if (c > s2) {
        prefix = QStringLiteral("4::");
        ShowVerdict(Verdict::RollBack,
                    QStringLiteral("Обновление ПО не требуется. Откатить до версии #") + QString::number(s2));
    } else {
        prefix = QStringLiteral("5::");
        ShowVerdict(Verdict::SameRelease, Texts::NoUpdateNeeded);
    }
    const QString shown = a < 3 ? QString::number(c) : QStringLiteral("%1.%2.%3").arg(a).arg(c).arg(d);
    WriteLog(prefix + shown);
    // One version text everywhere, and the whole one: "3.14.2.22", as the catalogue and the update say it.
    device.FwVersion = t;
    return t;
}

QString UpdateDecision::CheckKmbVersion(const QString& version)
{
    const QString majText = Copy(version, 1, 1);
    const QString minText = Copy(version, 3, 1);
    const QString buildText = version.mid(4);
    WriteLog(majText);
    WriteLog(minText);
    WriteLog(buildText);
    const int32_t maj = Number(majText, version);
    const int32_t min = Number(minText, version);
    const int32_t build = Number(buildText, version);
    WriteLog(QStringLiteral("maj=%1 min=%2 build=%3").arg(maj).arg(min).arg(build));
    c_.session.KmbFwMajor = maj;
    c_.session.KmbFwMinor = min;
    c_.session.KmbFwBuild = build;
    c_.host.ShowNextButton(true);
    c_.host.ShowBackButton(true);
    c_.view.ShowKmbVersion();
    c_.session.EnsureDevice().FwVersion = version;
    return version;
}

bool UpdateDecision::ConfirmUpdate(Session& session, DialogSink& dialogs)
{
    TDevice& device = session.EnsureDevice();
    if (session.DevType == DevTypes::KmaRgRevB && device.FwMajor <= 3 && device.FwMinor < 10) {
        const CatalogueEntry& saved = session.Catalogue.KmaRevBEntry;
        const QString text = QStringLiteral("При переходе с версии %1.%2 на %3.%4 параметры устройства будут "
                                            "установлены в значения по умочанию.\nПродолжить?")
                                 .arg(device.FwMajor)
                                 .arg(device.FwMinor)
                                 .arg(Saved(saved, 0))
                                 .arg(Saved(saved, 1));
        if (!dialogs.WarningQuestion(QStringLiteral("Обновление ПО"), text))
            return false;
        device.ResetToDefaults = true;
    }
    return true;
}
