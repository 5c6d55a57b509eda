#pragma once

#include "gui/benchview/TBenchRow.h"
#include "core/bench/BenchEvents.h"
#include "core/session/TDevice.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AdapterSource;
class DialogSink;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProcess;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;

// The bench in the window: several cables at once, a terminal after another on each. The technician checks the PC's
// wired adapters (as page 3 lists them), gives each its terminal type and update choice and the configuration (the
// wizard's own pages' choices, a choices file, or none), and starts; the work runs as kmctl provision runs it (kmctl
// beside the program, its workers in the adapters' own namespaces), whose report comes back as event lines into one row
// per cable. Closing while work runs asks first, then ends every cable's work and waits until every adapter is back.
class TBenchView : public QDialog
{
    Q_OBJECT
public:
    enum Column { ColAdapter, ColType, ColState, ColModel, ColSerial, ColFwBefore, ColFwAfter, ColTime, ColCount };
    enum SetupColumn { SetAdapter, SetType, SetUpdate };

    // `defaultType` is the start page's; the record file is the wizard's.
    TBenchView(DialogSink& dialogs, QString defaultType, QString recordFile, QWidget* parent = nullptr);
    ~TBenchView() override;

    // Where the adapters come from (page 3's source when not set); read again by RefreshAdapters().
    void SetAdapterSource(std::unique_ptr<AdapterSource> source);
    void RefreshAdapters();
    // kmctl to run (beside the program when not set), the arguments before the bench's own (a program
    // that starts it: "ip netns exec NS kmctl" in tests) and after them (a time scale, an address).
    void SetKmctl(const QString& program, const QStringList& before = {}, const QStringList& after = {});
    std::function<bool()> isRoot;
    // The choices the wizard's configuration pages hold this run, for the type they were given for; none
    // while the pages have not been walked through. The bench writes them as a choices file of its own.
    struct PageChoices
    {
        QString type;
        TDevice device;
    };
    std::function<std::optional<PageChoices>()> pageChoices;
    // Brings the wizard's pages forward, so the choices can be given there and the view taken up again.
    std::function<void()> openPages;

    // True while any cable's work (or its end) runs.
    bool Running() const;
    // Told to end, not ended yet.
    bool Stopping() const { return stopping_ && Running(); }
    // Ends every cable's work; the adapters come back as the bench brings them back on SIGTERM.
    void Stop();
    // The summary of this view's terminals, as kmctl record prints it: HTML or CSV by the name's suffix.
    bool SaveReport(const QString& path, QString* error = nullptr) const;
    QString SummaryText() const;

    // A row for a cable, as Start makes one; what is told to it shows at the next repaint. Start clears
    // the rows; a preview or a test may fill them by hand.
    TBenchRow& AddRow(const QString& adapter, const QString& type, bool update);
    void Repaint();

    const std::vector<std::unique_ptr<TBenchRow>>& Rows() const { return rows_; }
    QTreeWidget* SetupList() const { return setup_; }
    QTreeWidget* RowList() const { return list_; }
    QLineEdit* ChoicesEdit() const { return choicesEdit_; }
    QRadioButton* ChoicesRadio() const { return fileRadio_; }
    QRadioButton* NoneRadio() const { return noneRadio_; }
    QRadioButton* PagesRadio() const { return pagesRadio_; }
    QCheckBox* ContinuousBox() const { return loop_; }
    QPushButton* StartButton() const { return start_; }
    QLabel* StatusLabel() const { return status_; }

public Q_SLOTS:
    // Checks everything first; true once the work started.
    bool StartClick();
    void ShowDetails(int row);
    void SaveClick();
    // Tells under its option whether the pages' choices are there, and for which type.
    void RefreshPageChoices();

Q_SIGNALS:
    // Every cable's work ended and every adapter is back.
    void Finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Run;
    void BuildSetup();
    void BuildRows();
    void ReadOutput(Run& run);
    void ReadErrors(Run& run);
    void RunEnded();
    TBenchRow* RowOf(const QString& adapter) const;
    QString ChoicesPath(const QStringList& types, QString& why);
    QString PageChoicesPath(const QStringList& types, QString& why);

    DialogSink& dialogs_;
    QString defaultType_;
    QString recordFile_;
    QString kmctl_;
    QStringList before_;
    QStringList extra_;
    std::unique_ptr<AdapterSource> source_;
    QTreeWidget* setup_ = nullptr;
    QRadioButton* noneRadio_ = nullptr;
    QRadioButton* fileRadio_ = nullptr;
    QRadioButton* pagesRadio_ = nullptr;
    QLineEdit* choicesEdit_ = nullptr;
    QLabel* problems_ = nullptr;
    QLabel* pagesState_ = nullptr;
    QCheckBox* loop_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* save_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* repaint_ = nullptr;
    std::vector<std::unique_ptr<TBenchRow>> rows_;
    std::vector<std::unique_ptr<Run>> runs_;
    std::unique_ptr<QTemporaryDir> scratch_;
    QList<QByteArray> lines_; // the record lines of this view's terminals
    bool stopping_ = false;
    bool closeAfterStop_ = false;
};
