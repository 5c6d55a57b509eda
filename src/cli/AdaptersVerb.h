#pragma once

#include "cli/Verb.h"

// kmctl adapters: the wired adapters of this PC as the adapter page lists them (read-only).
class AdaptersVerb : public Verb
{
public:
    QString Name() const override { return QStringLiteral("adapters"); }
    QString Summary() const override
    {
        return QStringLiteral("Перечислить проводные сетевые карты этого компьютера (карты Ethernet и кабели veth), "
                              "как их перечисляет страница выбора сетевой карты.");
    }
    QString Example() const override { return QStringLiteral("kmctl adapters --json"); }
    int Execute(CliContext& context) override;
};
