#pragma once

#include "Verb.h"

// kmctl adapters: the wired adapters of this PC as the adapter page lists them (read-only).
class AdaptersVerb : public Verb
{
public:
    QString Name() const override { return QStringLiteral("adapters"); }
    QString Summary() const override { return QStringLiteral("List the wired network adapters of this PC."); }
    int Execute(CliContext& context) override;
};
