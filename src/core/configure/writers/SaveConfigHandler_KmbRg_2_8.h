#pragma once

#include "core/configure/writers/SaveConfigHandler_KmaRg_RevB.h"

// KMB-RG with firmware 2.8: the rev.B requests, but only for the areas the web account may set; the
// rows of the others are hidden.
class SaveConfigHandler_KmbRg_2_8 : public SaveConfigHandler_KmaRg_RevB
{
public:
    using SaveConfigHandler_KmaRg_RevB::SaveConfigHandler_KmaRg_RevB;

    void saveConfig() override;
    QString ClassName() const override { return QStringLiteral("SaveConfigHandler_KmbRg_2_8"); }
};

// KMB-RG:rev.B: the firmware 2.8 sequence as it stands.
class SaveConfigHandler_KmbRg_RevB : public SaveConfigHandler_KmbRg_2_8
{
public:
    using SaveConfigHandler_KmbRg_2_8::SaveConfigHandler_KmbRg_2_8;
    QString ClassName() const override { return QStringLiteral("SaveConfigHandler_KmbRg_RevB"); }
};

// KMB-RG:rev.C: the firmware 2.8 sequence as it stands.
class SaveConfigHandler_KmbRg_RevC : public SaveConfigHandler_KmbRg_2_8
{
public:
    using SaveConfigHandler_KmbRg_2_8::SaveConfigHandler_KmbRg_2_8;
    QString ClassName() const override { return QStringLiteral("SaveConfigHandler_KmbRg_RevC"); }
};
