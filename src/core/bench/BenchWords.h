#pragma once

#include <QString>

struct ProvisionRecord;

// The bench's words for a person: a terminal's end in one sentence, as kmctl prints it after each
// terminal and a window may show it in the cable's row. The record itself keeps its documented English
// values.
namespace BenchWords {

// A bench step as a noun, for a row's state and a progress line: "определение терминала", "обновление ПО",
// "запись настроек"; an unknown step as it is.
QString Step(const QString& step);
// The same step as the sentence kmctl prints when it starts: "терминал опознаётся", ...
QString StepStarted(const QString& step);
// "подготовлен", "не подготовлен", "прерван", "пропущен".
QString Outcome(const ProvisionRecord& record);
// "KMA-RG 7702W (серийный номер VRN0A0000001), ПО 6.1.1 → 6.1.1; выполнено: Настройка WiFi, ...;
// пропущено: ...; терминал подготовлен за 1.8 с", with the reason after a colon when there is one.
// `type` stands for the model when none was read.
QString TerminalLine(const ProvisionRecord& record, const QString& type);

} // namespace BenchWords
