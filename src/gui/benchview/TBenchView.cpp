#include "gui/benchview/TBenchView.h"

#include "platform/AdapterNamespaces.h"
#include "core/Dialogs.h"
#include "platform/NetPlatform.h"
#include "gui/pages/PageStyle.h"
#include "core/netsetup/AdapterListLogic.h"
#include "core/netsetup/DiscoveredAdapter.h"
#include "core/session/SIfcInfo.h"
#include "core/record/RecordSummary.h"
#include "core/session/TerminalType.h"
#include "core/configure/choices/ChoicesFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString Caption = QStringLiteral("Несколько терминалов");

// A new file only (never one that is there, never through a link), readable by its owner alone: the
// choices hold the passwords.
bool WritePrivateFile(const QString& path, const QByteArray& bytes, QString& why)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            ::unlink(name.constData());
            return false;
        }
        done += n;
    }
    if (::close(fd) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(name.constData());
        return false;
    }
    return true;
}

} // namespace

// One kmctl provision: the cables of one update choice.
struct TBenchView::Run
{
    // Only the cables this run serves: a line naming another is dropped.
    explicit Run(TBenchView& view)
        : reader([this, &view](const QString& adapter) -> BenchReport* {
            return adapters.contains(adapter) ? view.RowOf(adapter) : nullptr;
        })
    {
    }
    std::unique_ptr<QProcess> process;
    QStringList adapters;
    BenchEvents::Reader reader;
    QByteArray errors; // the part of a line of standard error not ended yet
    QString general;   // the last line of the bench that names no cable
};

TBenchView::TBenchView(DialogSink& dialogs, QString defaultType, QString recordFile, QWidget* parent)
    : QDialog(parent)
    , dialogs_(dialogs)
    , defaultType_(std::move(defaultType))
    , recordFile_(std::move(recordFile))
    , kmctl_(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kmctl")))
{
    setObjectName(QStringLiteral("BenchView"));
    setWindowTitle(Caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    isRoot = [] { return ::geteuid() == 0; };
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Подготовка нескольких терминалов"), this);
    title->setObjectName(QStringLiteral("BenchTitle"));
    PageStyle::SetFont(title, 16, true);
    column->addWidget(title);
    BuildSetup();
    BuildRows();
    repaint_ = new QTimer(this);
    // Twice a second at least: the time taken ticks on while a step runs.
    repaint_->setInterval(400);
    connect(repaint_, &QTimer::timeout, this, &TBenchView::Repaint);
    resize(960, 600);
}

TBenchView::~TBenchView()
{
    // A view destroyed with work running (the program ends) still ends it: the bench brings its adapters
    // back on SIGTERM, a killed one from the restore records at the next start.
    for (auto& run : runs_)
        if (run->process && run->process->state() != QProcess::NotRunning) {
            run->process->disconnect();
            AdapterNamespaces::Terminate(run->process->processId());
            run->process->waitForFinished(30000);
        }
}

void TBenchView::BuildSetup()
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    auto* cables = new QGroupBox(QStringLiteral("Кабели к терминалам"), this);
    cables->setObjectName(QStringLiteral("GBCables"));
    auto* inCables = new QVBoxLayout(cables);
    setup_ = new QTreeWidget(cables);
    setup_->setObjectName(QStringLiteral("BenchAdapters"));
    setup_->setRootIsDecorated(false);
    setup_->setHeaderLabels(
        {QStringLiteral("Адаптер"), QStringLiteral("Тип терминала"), QStringLiteral("Обновление ПО")});
    setup_->header()->setSectionResizeMode(SetAdapter, QHeaderView::Stretch);
    setup_->header()->setSectionResizeMode(SetType, QHeaderView::ResizeToContents);
    setup_->header()->setSectionResizeMode(SetUpdate, QHeaderView::ResizeToContents);
    setup_->setMaximumHeight(150);
    inCables->addWidget(setup_);
    column->addWidget(cables);

    auto* config = new QGroupBox(QStringLiteral("Что записать в терминалы"), this);
    config->setObjectName(QStringLiteral("GBConfig"));
    auto* inConfig = new QVBoxLayout(config);
    noneRadio_ = new QRadioButton(QStringLiteral("Ничего: только определить и обновить"), config);
    noneRadio_->setObjectName(QStringLiteral("RBNone"));
    fileRadio_ = new QRadioButton(QStringLiteral("Настройки из файла выбора:"), config);
    fileRadio_->setObjectName(QStringLiteral("RBFile"));
    pagesRadio_ = new QRadioButton(QStringLiteral("Настройки, заданные на страницах мастера"), config);
    pagesRadio_->setObjectName(QStringLiteral("RBPages"));
    pagesRadio_->setToolTip(QStringLiteral("Выбор, сделанный на страницах настройки мастера в этом сеансе, "
                                           "для терминалов того же типа"));
    noneRadio_->setChecked(true);
    inConfig->addWidget(noneRadio_);
    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(pagesRadio_);
    pagesState_ = new QLabel(config);
    pagesState_->setObjectName(QStringLiteral("LPagesState"));
    pagesState_->setWordWrap(true);
    pagesRow->addWidget(pagesState_, 1);
    auto* openPages = new QPushButton(QStringLiteral("Открыть страницы мастера"), config);
    openPages->setObjectName(QStringLiteral("BtnPages"));
    pagesRow->addWidget(openPages);
    inConfig->addLayout(pagesRow);
    connect(openPages, &QPushButton::clicked, this, [this] {
        pagesRadio_->setChecked(true);
        if (this->openPages)
            this->openPages();
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileRadio_);
    choicesEdit_ = new QLineEdit(config);
    choicesEdit_->setObjectName(QStringLiteral("EChoices"));
    fileRow->addWidget(choicesEdit_, 1);
    auto* browse = new QPushButton(QStringLiteral("Обзор…"), config);
    browse->setObjectName(QStringLiteral("BtnChoices"));
    fileRow->addWidget(browse);
    inConfig->addLayout(fileRow);
    problems_ = new QLabel(config);
    problems_->setObjectName(QStringLiteral("LChoicesProblems"));
    problems_->setWordWrap(true);
    problems_->setStyleSheet(QStringLiteral("color: #b00000"));
    problems_->hide();
    inConfig->addWidget(problems_);
    column->addWidget(config);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Файл выбора"), choicesEdit_->text());
        if (!path.isEmpty()) {
            choicesEdit_->setText(path);
            fileRadio_->setChecked(true);
        }
    });
    connect(choicesEdit_, &QLineEdit::textEdited, this, [this] { fileRadio_->setChecked(true); });

    auto* buttons = new QHBoxLayout;
    loop_ = new QCheckBox(QStringLiteral("Непрерывно: следующий терминал на том же кабеле начинается сам"), this);
    loop_->setObjectName(QStringLiteral("CBContinuous"));
    buttons->addWidget(loop_, 1);
    start_ = new QPushButton(QStringLiteral("Старт"), this);
    start_->setObjectName(QStringLiteral("BtnStart"));
    stop_ = new QPushButton(QStringLiteral("Стоп"), this);
    stop_->setObjectName(QStringLiteral("BtnStop"));
    stop_->setEnabled(false);
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    column->addLayout(buttons);
    connect(start_, &QPushButton::clicked, this, &TBenchView::StartClick);
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (dialogs_.WarningQuestion(Caption, QStringLiteral("Остановить работу на всех кабелях? Терминал, прерванный "
                                                             "посреди обновления, может не запуститься.")))
            Stop();
    });
}

void TBenchView::BuildRows()
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("BenchRows"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("Адаптер"), QStringLiteral("Тип"), QStringLiteral("Состояние"),
                            QStringLiteral("Модель"), QStringLiteral("Серийный номер"), QStringLiteral("ПО до"),
                            QStringLiteral("ПО после"), QStringLiteral("Время"), QStringLiteral("Готово")});
    // Every cell whole: a long reason widens its column (the list scrolls) rather than being cut.
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(true);
    list_->setToolTip(QStringLiteral("Двойной щелчок по строке открывает шаги терминала и его строку записи"));
    column->addWidget(list_, 1);
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { ShowDetails(list_->indexOfTopLevelItem(item)); });

    auto* bottom = new QHBoxLayout;
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("LSummary"));
    bottom->addWidget(summary_, 1);
    save_ = new QPushButton(QStringLiteral("Сохранить отчёт"), this);
    save_->setObjectName(QStringLiteral("BtnSaveReport"));
    bottom->addWidget(save_);
    column->addLayout(bottom);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("LBenchStatus"));
    status_->setWordWrap(true);
    column->addWidget(status_);
    connect(save_, &QPushButton::clicked, this, &TBenchView::SaveClick);
    summary_->setText(SummaryText());
}

void TBenchView::SetAdapterSource(std::unique_ptr<AdapterSource> source)
{
    source_ = std::move(source);
    RefreshAdapters();
}

void TBenchView::SetKmctl(const QString& program, const QStringList& before, const QStringList& after)
{
    kmctl_ = program;
    before_ = before;
    extra_ = after;
}

void TBenchView::RefreshAdapters()
{
    setup_->clear();
    if (!source_)
        source_ = NetPlatform::CreateAdapterSource();
    QList<DiscoveredAdapter> found;
    if (!source_->Discover(found)) {
        status_->setText(QStringLiteral("Не удалось получить список адаптеров компьютера."));
        return;
    }
    // Page 3's list and rules: real wired adapters and virtual cables only.
    std::unique_ptr<AdapterListType> adapters;
    AdapterListLogic::Append(adapters, found);
    if (!adapters)
        return;
    for (const auto& a : *adapters) {
        if (!a)
            continue;
        auto* item = new QTreeWidgetItem(setup_);
        item->setText(SetAdapter, a->Caption);
        item->setData(SetAdapter, Qt::UserRole, a->AdapterName);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(SetAdapter, Qt::Unchecked);
        auto* type = new QComboBox(setup_);
        for (const TerminalTypeInfo& t : TerminalTypes())
            type->addItem(t.type);
        type->setCurrentText(defaultType_);
        setup_->setItemWidget(item, SetType, type);
        auto* update = new QComboBox(setup_);
        update->addItems({QStringLiteral("Обновлять, если предложено"), QStringLiteral("Не обновлять")});
        setup_->setItemWidget(item, SetUpdate, update);
    }
}

bool TBenchView::Running() const
{
    for (const auto& run : runs_)
        if (run->process && run->process->state() != QProcess::NotRunning)
            return true;
    return false;
}

QString TBenchView::PageChoicesPath(const QStringList& types, QString& why)
{
    const std::optional<PageChoices> given = pageChoices ? pageChoices() : std::nullopt;
    if (!given) {
        why = QStringLiteral("На страницах мастера настройки ещё не заданы: пройдите в мастере страницы настройки "
                             "до сводки и вернитесь в это окно.");
        return QString();
    }
    // The pages are those of one type: another type's terminal would take other keys, or refuse them.
    for (const QString& type : types)
        if (type != given->type) {
            why = QStringLiteral("Настройки на страницах мастера заданы для терминала %1, а у отмеченного кабеля "
                                 "выбран тип %2.")
                      .arg(given->type, type);
            return QString();
        }
    scratch_ = std::make_unique<QTemporaryDir>();
    if (!scratch_->isValid()) {
        why = QStringLiteral("Не удалось создать временную папку для файла выбора.");
        return QString();
    }
    const QString path = scratch_->filePath(QStringLiteral("pages.ini"));
    const ChoicesFile::Written written = ChoicesFile::FromDevice(given->device, given->type, path);
    QStringList lines;
    for (const ChoicesProblem& p : written.errors)
        lines << p.Text();
    QString error;
    if (written.Ok() && !WritePrivateFile(path, written.text.toUtf8(), error))
        lines << QStringLiteral("%1: не удалось записать файл: %2").arg(path, error);
    if (lines.isEmpty()) {
        // Read back as any choices file is, and the choices tried on the type before anything moves.
        const ChoicesFile back = ChoicesFile::Read(path);
        for (const ChoicesProblem& p : back.Errors())
            lines << p.Text();
        if (back.Ok())
            for (const ChoicesProblem& p : back.CheckForType(given->type).errors)
                lines << p.Text();
    }
    if (!lines.isEmpty()) {
        why = lines.join(QLatin1Char('\n'));
        return QString();
    }
    return path;
}

QString TBenchView::ChoicesPath(const QStringList& types, QString& why)
{
    if (pagesRadio_->isChecked())
        return PageChoicesPath(types, why);
    if (fileRadio_->isChecked()) {
        const QString path = choicesEdit_->text().trimmed();
        if (path.isEmpty()) {
            why = QStringLiteral("Укажите файл выбора или выберите «Ничего».");
            return QString();
        }
        const ChoicesFile choices = ChoicesFile::Read(path);
        if (!choices.Ok()) {
            QStringList lines;
            for (const ChoicesProblem& p : choices.Errors())
                lines << p.Text();
            why = lines.join(QLatin1Char('\n'));
            return QString();
        }
        return QFileInfo(path).absoluteFilePath();
    }
    // Nothing to write: an empty choices file of the view's own, so configure plans nothing.
    scratch_ = std::make_unique<QTemporaryDir>();
    const QString path = scratch_->isValid() ? scratch_->filePath(QStringLiteral("none.ini")) : QString();
    QSaveFile empty(path);
    if (path.isEmpty() || !empty.open(QIODevice::WriteOnly) || !empty.commit()) {
        why = QStringLiteral("Не удалось создать пустой файл выбора во временной папке.");
        return QString();
    }
    return path;
}

bool TBenchView::StartClick()
{
    if (Running())
        return false;
    problems_->hide();
    struct Chosen
    {
        QString adapter, type;
        bool update;
    };
    QList<Chosen> chosen;
    for (int i = 0; i < setup_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = setup_->topLevelItem(i);
        if (item->checkState(SetAdapter) != Qt::Checked)
            continue;
        const auto* type = qobject_cast<QComboBox*>(setup_->itemWidget(item, SetType));
        const auto* update = qobject_cast<QComboBox*>(setup_->itemWidget(item, SetUpdate));
        chosen << Chosen{item->data(SetAdapter, Qt::UserRole).toString(), type ? type->currentText() : defaultType_,
                         update && update->currentIndex() == 0};
    }
    if (chosen.isEmpty()) {
        status_->setText(QStringLiteral("Отметьте хотя бы один адаптер."));
        return false;
    }
    // Before anything changes: the adapters move into namespaces of their own, which only root may do.
    if (!isRoot()) {
        const QString text = QStringLiteral("Для работы с несколькими терминалами нужны права администратора (root): "
                                            "каждый адаптер переносится в своё сетевое пространство.\n\nЗапустите "
                                            "программу через pkexec (например, pkexec %1).")
                                 .arg(QCoreApplication::applicationName());
        status_->setText(text);
        dialogs_.ErrorBox(Caption, text);
        return false;
    }
    QStringList types;
    for (const Chosen& c : chosen)
        types << c.type;
    QString why;
    const QString choices = ChoicesPath(types, why);
    if (choices.isEmpty()) {
        problems_->setText(why);
        problems_->show();
        status_->setText(pagesRadio_->isChecked()
                             ? QStringLiteral("Работа не начата: настройки страниц мастера не подходят.")
                             : QStringLiteral("Работа не начата: исправьте файл выбора."));
        return false;
    }
    if (!QFileInfo(kmctl_).isExecutable() && QStandardPaths::findExecutable(kmctl_).isEmpty()) {
        status_->setText(QStringLiteral("Не найдена программа kmctl: %1").arg(kmctl_));
        return false;
    }

    rows_.clear();
    runs_.clear();
    lines_.clear();
    list_->clear();
    stopping_ = false;
    for (const bool update : {true, false}) {
        auto run = std::make_unique<Run>(*this);
        QStringList args{QStringLiteral("provision"),
                         QStringLiteral("--type"),
                         defaultType_,
                         QStringLiteral("--choices"),
                         choices,
                         QStringLiteral("--record"),
                         recordFile_,
                         QStringLiteral("--events")};
        if (update)
            args << QStringLiteral("--update");
        if (loop_->isChecked())
            args << QStringLiteral("--loop");
        for (const Chosen& c : chosen) {
            if (c.update != update)
                continue;
            run->adapters << c.adapter;
            args << QStringLiteral("--adapter") << c.adapter + QLatin1Char('=') + c.type;
            AddRow(c.adapter, c.type, c.update);
        }
        if (run->adapters.isEmpty())
            continue;
        run->process = std::make_unique<QProcess>();
        Run* r = run.get();
        connect(run->process.get(), &QProcess::readyReadStandardOutput, this, [this, r] { ReadOutput(*r); });
        connect(run->process.get(), &QProcess::readyReadStandardError, this, [this, r] { ReadErrors(*r); });
        connect(
            run->process.get(), &QProcess::finished, this, [this] { RunEnded(); }, Qt::QueuedConnection);
        connect(
            run->process.get(), &QProcess::errorOccurred, this,
            [this, r](QProcess::ProcessError e) {
                if (e == QProcess::FailedToStart) {
                    for (const QString& adapter : r->adapters)
                        if (TBenchRow* row = RowOf(adapter))
                            row->WorkEnded(QStringLiteral("kmctl не запустился: ") + r->process->errorString());
                    RunEnded();
                }
            },
            Qt::QueuedConnection);
        // Should the window die, the bench is told to end as on SIGTERM, and brings its adapters back.
        run->process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        run->process->start(kmctl_, before_ + args + extra_);
        runs_.push_back(std::move(run));
    }
    setup_->setEnabled(false);
    start_->setEnabled(false);
    stop_->setEnabled(true);
    status_->setText(QStringLiteral("Работа идёт: адаптеры перенесены в отдельные сетевые пространства."));
    repaint_->start();
    Repaint();
    return true;
}

TBenchRow& TBenchView::AddRow(const QString& adapter, const QString& type, bool update)
{
    auto row = std::make_unique<TBenchRow>(adapter, type, update);
    row->ended = [this](const ProvisionRecord& r) { lines_ << r.ToLine({}); };
    rows_.push_back(std::move(row));
    new QTreeWidgetItem(list_);
    return *rows_.back();
}

TBenchRow* TBenchView::RowOf(const QString& adapter) const
{
    for (const auto& row : rows_)
        if (row->Adapter() == adapter)
            return row.get();
    return nullptr;
}

void TBenchView::ReadOutput(Run& run)
{
    run.reader.Feed(run.process->readAllStandardOutput());
    Repaint();
}

void TBenchView::ReadErrors(Run& run)
{
    run.errors += run.process->readAllStandardError();
    qsizetype end;
    while ((end = run.errors.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(run.errors.left(end)).trimmed();
        run.errors.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        // "kmctl: eth1: ..." from the bench, "eth1: ..." from the cable's worker.
        QString rest = line.startsWith(QLatin1String("kmctl: ")) ? line.mid(7) : line;
        bool ours = false;
        for (const QString& adapter : run.adapters)
            if (rest.startsWith(adapter + QLatin1Char(':')) || rest.startsWith(adapter + QLatin1Char(' '))) {
                RowOf(adapter)->Note(line);
                ours = true;
            }
        if (!ours) {
            run.general = line;
            status_->setText(line);
        }
    }
    // A line without its end never grows past what anyone reads.
    if (run.errors.size() > 64 * 1024)
        run.errors.clear();
}

void TBenchView::RunEnded()
{
    for (const auto& run : runs_) {
        if (run->process && run->process->state() == QProcess::NotRunning)
            for (const QString& adapter : run->adapters)
                if (TBenchRow* row = RowOf(adapter); row && row->Now() != TBenchRow::State::Stopped)
                    // A cable that never got going says why: its last line, else the bench's.
                    row->WorkEnded(row->Now() == TBenchRow::State::Starting
                                       ? (row->LastNote().isEmpty() ? run->general : row->LastNote())
                                       : QString());
    }
    if (Running())
        return Repaint();
    repaint_->stop();
    stopping_ = false;
    setup_->setEnabled(true);
    start_->setEnabled(true);
    stop_->setEnabled(false);
    // 2: refused before any adapter was touched; 0, 1 or a signal: the bench ended and brought its
    // adapters back (a cable it could not bring back is in its lines); anything else is no normal end.
    QString refused;
    bool normal = true;
    for (const auto& run : runs_) {
        const bool exited = run->process && run->process->error() != QProcess::FailedToStart &&
                            run->process->exitStatus() == QProcess::NormalExit;
        const int code = exited ? run->process->exitCode() : -1;
        if (code == 2)
            refused = run->general;
        normal = normal && (code == 0 || code == 1 || code == 2 || code > 128);
    }
    if (!refused.isEmpty() || !normal)
        status_->setText(!refused.isEmpty()
                             ? QStringLiteral("Работа не начата: ") + refused
                             : QStringLiteral("kmctl завершился аварийно; адаптеры, которые он не вернул, "
                                              "вернёт следующий запуск (или kmctl restore)."));
    else
        status_->setText(QStringLiteral("Работа окончена, адаптеры возвращены."));
    Repaint();
    Q_EMIT Finished();
    if (closeAfterStop_)
        close();
}

void TBenchView::Stop()
{
    if (!Running())
        return;
    stopping_ = true;
    stop_->setEnabled(false);
    status_->setText(QStringLiteral("Останавливается: работа на кабелях прерывается, адаптеры возвращаются…"));
    for (auto& run : runs_)
        if (run->process && run->process->state() != QProcess::NotRunning)
            AdapterNamespaces::Terminate(run->process->processId());
}

void TBenchView::RefreshPageChoices()
{
    const std::optional<PageChoices> given = pageChoices ? pageChoices() : std::nullopt;
    pagesState_->setText(given ? QStringLiteral("заданы для %1").arg(given->type)
                               : QStringLiteral("ещё не заданы: пройдите страницы настройки до сводки"));
}

void TBenchView::showEvent(QShowEvent* event)
{
    RefreshPageChoices();
    QDialog::showEvent(event);
}

void TBenchView::changeEvent(QEvent* event)
{
    // Back from the wizard's pages: what they hold now.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        RefreshPageChoices();
    QDialog::changeEvent(event);
}

void TBenchView::closeEvent(QCloseEvent* event)
{
    if (!Running()) {
        event->accept();
        return;
    }
    event->ignore();
    if (stopping_) {
        closeAfterStop_ = true;
        return;
    }
    if (!dialogs_.WarningQuestion(Caption, QStringLiteral("На кабелях ещё идёт работа. Терминал, прерванный посреди "
                                                          "обновления, может не запуститься.\n\nОстановить работу на "
                                                          "всех кабелях, вернуть адаптеры и закрыть окно?")))
        return;
    closeAfterStop_ = true;
    Stop();
}

void TBenchView::Repaint()
{
    for (int i = 0; i < int(rows_.size()) && i < list_->topLevelItemCount(); ++i) {
        const TBenchRow& row = *rows_[size_t(i)];
        QTreeWidgetItem* item = list_->topLevelItem(i);
        const QString texts[] = {row.Adapter(),       row.Type(),      row.StateText(),
                                 row.Model(),         row.Serial(),    row.FirmwareBefore(),
                                 row.FirmwareAfter(), row.TimeTaken(), QString::number(row.Done())};
        for (int c = 0; c < 9; ++c)
            if (item->text(c) != texts[c]) {
                item->setText(c, texts[c]);
                item->setToolTip(c, texts[c]);
            }
    }
    const QString summary = SummaryText();
    if (summary_->text() != summary)
        summary_->setText(summary);
}

QString TBenchView::SummaryText() const
{
    RecordSummary summary;
    for (const QByteArray& line : lines_)
        summary.Add(line);
    const QMap<QString, int> per = summary.PerOutcome();
    const int done = per.value(QStringLiteral("provisioned"));
    const int failed = per.value(QStringLiteral("failed"));
    QString text = QStringLiteral("Готово: %1, с ошибкой: %2").arg(done).arg(failed);
    // Per hour over the records' own times: from the first terminal's start to the last one's end, or to
    // now while a cable is at work.
    QDateTime first, last;
    for (const ProvisionRecord& r : summary.Records()) {
        if (r.started.isValid() && (!first.isValid() || r.started < first))
            first = r.started;
        if (r.ended.isValid() && (!last.isValid() || r.ended > last))
            last = r.ended;
    }
    if (Running())
        last = QDateTime::currentDateTimeUtc();
    const qint64 ms = first.isValid() && last.isValid() ? first.msecsTo(last) : 0;
    if (done > 0 && ms > 0)
        text += QStringLiteral(", в час: %1").arg(qRound64(double(done) * 3600000.0 / double(ms)));
    return text;
}

bool TBenchView::SaveReport(const QString& path, QString* error) const
{
    RecordSummary summary;
    for (const QByteArray& line : lines_)
        summary.Add(line);
    QByteArray bytes;
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        bytes = summary.Csv().toUtf8();
    } else {
        bytes = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                               "<body><h1>%1</h1><p>%2</p><pre>%3</pre></body></html>\n")
                    .arg(Caption, SummaryText().toHtmlEscaped(), summary.Text().toHtmlEscaped())
                    .toUtf8();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void TBenchView::SaveClick()
{
    QString filter;
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчёт"), QStringLiteral("bench.html"),
                                     QStringLiteral("HTML (*.html);;CSV (*.csv)"), &filter);
    if (path.isEmpty())
        return;
    QString why;
    if (!SaveReport(path, &why))
        dialogs_.ErrorBox(Caption, QStringLiteral("Отчёт не сохранён: ") + why);
}

void TBenchView::ShowDetails(int index)
{
    if (index < 0 || index >= int(rows_.size()))
        return;
    auto* box = new QDialog(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("BenchDetails"));
    box->setWindowTitle(QStringLiteral("Кабель %1").arg(rows_[size_t(index)]->Adapter()));
    auto* column = new QVBoxLayout(box);
    auto* text = new QPlainTextEdit(rows_[size_t(index)]->Details(), box);
    text->setReadOnly(true);
    column->addWidget(text);
    box->resize(640, 400);
    box->show();
}
