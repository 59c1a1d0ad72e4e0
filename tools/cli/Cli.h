#pragma once
// What every command of ultrik2-cli shares: the exit codes, the output of a run, the parsed
// invocation, and the worker start-up with the choice of instrument.

#include "core/common/Texts.h"

#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ultrik2 {
class InstrumentService;
class MaterialsTransfer;
struct DiscoveryResult;
struct MaterialsTransferOutcome;
} // namespace ultrik2

namespace ultrik2::cli {

enum ExitCode : int { kExitSuccess = 0, kExitFailed = 1, kExitUsage = 2 };

struct Output {
    QByteArray out; // standard output, already encoded
    QString err;    // standard error
    int code = kExitSuccess;
};

// One command as its run sees it: its parsed options, its positional arguments and the language.
struct Invocation {
    const QCommandLineParser& parser;
    QStringList positional;
    Language language = Language::Russian;
    QString help; // the command's help, repeated on wrong usage

    bool isSet(const QString& option) const { return parser.isSet(option); }
    QString value(const QString& option) const { return parser.value(option); }
    // Wrong usage: the command's help and the reason, exit code 2.
    Output usageError(const QString& why) const;
};

struct Command {
    QString name;
    QString synopsis;    // arguments after the name, for the general help
    QString description; // a few lines for the general help and the command's own
    QList<QCommandLineOption> (*options)();
    Output (*run)(const Invocation&);
};

Output success(const QString& text);
// A failure with its one-line cause, exit code 1.
Output failure(const QString& text);
// A warning on standard error at once, the command going on.
void warn(const QString& text);

// Messages the commands would show go to standard error; nothing is ever asked.
class CliPrompts : public Prompts {
public:
    explicit CliPrompts(Language language)
        : language_(language)
    {
    }
    void showMessage(Text text) override { shown += textFor(text, language_) + u'\n'; }
    void showFileMessage(Text text, const QString& fileName, Text cause) override
    {
        shown += fileFailureText(text, fileName, cause, language_) + u'\n';
    }
    bool askYesNo(Text) override { return false; }
    QString chooseFileToOpen(Text, const QString&, Text) override { return {}; }
    QString chooseFileToSave(Text, const QString&, const QString&, Text) override { return {}; }
    QString shown;

private:
    Language language_;
};

// The instrument service after one discovery pass, the tool's only one: over this machine's
// instrument ports, or over `port` alone when named. The pass's table goes to `found` when given.
std::unique_ptr<InstrumentService> startInstruments(const QString& port, Language language,
                                                    DiscoveryResult* found = nullptr);
// Selects the instrument on `port` (the first listed one when empty); false when there is none.
bool selectInstrument(InstrumentService& instruments, const QString& port);

// The instrument service with the instrument of --port (or the first one) selected; nothing,
// with the failure to report, when there is none.
std::unique_ptr<InstrumentService> instrumentService(const Invocation& in, Output& refusal);

// One operation of the materials transfer, started by `start` on a transfer over the service,
// run to its outcome.
MaterialsTransferOutcome transferMaterials(InstrumentService& instruments,
                                           const std::function<void(MaterialsTransfer&)>& start);

// The --port option of the commands that talk to an instrument.
QCommandLineOption portOption();

} // namespace ultrik2::cli
