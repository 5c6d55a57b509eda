#pragma once

#include "Texts.h"

#include <QString>

// What page 5 shows, kept apart from the widgets so kmctl and the tests see exactly what the page would.
struct Page5State
{
    enum class Picture { None, Info, Ok, Att }; // at most one of ImageInfo, ImageOk, ImageAtt
    enum class Verdict { None, UpdateNeeded, NoUpdateNeeded, RollBack };

    QString DevText;
    QString VersionText;
    QString AttText = QStringLiteral("Запрос информации ...");
    bool BtnUpdateEnabled = false;
    QString BtnUpdateCaption = Texts::UpdateButton;
    bool GBUpdateInfoVisible = true;
    Picture picture = Picture::Info;
    Verdict verdict = Verdict::None;

    // "update needed", "no update needed", "roll back offered", or empty where no verdict is shown.
    static QString VerdictName(Verdict verdict);
};
