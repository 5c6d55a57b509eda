#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class DialogSink;
struct Session;
struct TerminalTypeInfo;

// The start page without widgets: the three address edits, the status pictures and the mode buttons,
// with the checks that run whenever an edit's text changes. Writing a text into an edit runs that
// edit's check at once (only when the text differs), so the checks nest as they do on the page.
class StartPageLogic
{
public:
    enum class Picture { None, Info, Att, Ok };

    StartPageLogic(Session& session, DialogSink* dialogs);

    // ComboBoxDeviceChange: applies one of the six types.
    void SelectType(const QString& type);
    // The user typed into an edit (DevAddrChange, NetMaskChange, CompAddrChange).
    void SetDevAddr(const QString& text);
    void SetNetMask(const QString& text);
    void SetCompAddr(const QString& text);
    // ChangeButClick.
    void EnableEditing() { editsEnabled_ = true; }

    const QString& DevAddrText() const { return devAddr_; }
    const QString& NetMaskText() const { return netMask_; }
    const QString& CompAddrText() const { return compAddr_; }
    bool EditsEnabled() const { return editsEnabled_; }
    Picture ShownPicture() const { return picture_; }
    bool ConfigEnabled() const { return configEnabled_; }
    bool UpdateEnabled() const { return updateEnabled_; }
    // Why the attention picture shows: the field and the reason, empty when nothing was refused.
    const QString& Refusal() const { return refusal_; }

    // The PC address the page proposes for a terminal address: the next one, except on loopback, where
    // the next address may be another simulated terminal's and the PC is 127.0.0.1 anyway.
    static std::array<int32_t, 4> PcOctetsFor(const std::array<int32_t, 4>& terminal);
    // Whether an address lies in 127.0.0.0/8: no adapter is moved for such a terminal.
    static bool IsLoopback(const QString& address);

    // What the terminal address check accepts, as one test (an address from the environment is judged
    // by it before the page shows it).
    static bool TerminalAddressAcceptable(const QString& text);

private:
    struct ConversionError
    {
        QString text;
    };
    enum class PartCheck { Ok, Empty, OutOfRange };

    void WriteDevAddr(const QString& text);
    void WriteNetMask(const QString& text);
    void WriteCompAddr(const QString& text);
    void CheckDevAddr();
    void CheckNetMask();
    void CheckCompAddr();
    void Guarded(const std::function<void()>& handler);
    void Settle();
    // Why the PC address does not fit the terminal address and mask, in the words of its own check.
    QString MismatchReason() const;
    static bool ParseAddress(const QString& text, std::array<int32_t, 4>& octets);
    // The address is the network or the broadcast address of its subnet under the mask.
    static bool HostPartIsAllZerosOrOnes(const std::array<int32_t, 4>& address, const std::array<int32_t, 4>& mask);
    void ApplyType(const TerminalTypeInfo& info);
    void ApplyTypeAddresses(const TerminalTypeInfo& info, const QString& dev, const QString& pc);
    void ResetIndicators();
    void Refuse(const QString& field, const QString& reason);
    void ShowOk();
    static PartCheck CheckPart(const QString& part, int32_t& value);

    Session& session_;
    DialogSink* dialogs_;
    QString devAddr_, netMask_, compAddr_;
    bool editsEnabled_ = false;
    Picture picture_ = Picture::Info;
    bool configEnabled_ = false;
    bool updateEnabled_ = false;
    QString refusal_;
    QString checking_; // the field whose check runs: named when a part is no number at all
};
