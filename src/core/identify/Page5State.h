#pragma once

#include "core/Texts.h"
#include "core/identify/IdentificationView.h"

#include <QString>

// What page 5 shows, made from what identification tells: the page copies it into its widgets, kmctl
// prints it, so both show exactly the same.
struct Page5State : IdentificationView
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

    void NewTerminal() override;
    void Asking(bool kma) override;
    void ShowDevice(const QString& text) override { DevText = text; }
    void ShowVersion(const QString& text) override { VersionText = text; }
    void ShowVerdict(UpdateVerdict verdict, const QString& text) override;
    void ShowKmbVersion() override;
    void ShowFailure(const QString& text) override;
};
