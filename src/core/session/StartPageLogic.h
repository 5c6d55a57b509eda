#pragma once

#include <QString>
#include <QStringList>
#include <array>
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

    // Splits an address text into its four parts as the checks do; false when it has fewer than three
    // dots. Each part after a dot is taken from at most 15 characters; the fourth keeps any further dots.
    static bool SplitAddress(const QString& text, QStringList& parts);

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
    static bool ParseAddress(const QString& text, std::array<int32_t, 4>& octets);
    // The address is the network or the broadcast address of its subnet under the mask.
    static bool HostPartIsAllZerosOrOnes(const std::array<int32_t, 4>& address, const std::array<int32_t, 4>& mask);
    void ApplyType(const TerminalTypeInfo& info);
    void ResetIndicators();
    void ShowOk();
    static PartCheck CheckPart(const QString& part, int32_t& value);

    Session& session_;
    DialogSink* dialogs_;
    QString devAddr_, netMask_, compAddr_;
    bool editsEnabled_ = false;
    Picture picture_ = Picture::Info;
    bool configEnabled_ = false;
    bool updateEnabled_ = false;
};
