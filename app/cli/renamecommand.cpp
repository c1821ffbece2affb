/*
 * Takes a batch rename from raw argument bytes to an exit code. runRenameCommand fills one Options
 * value, which is read but not changed afterwards, and then keeps a fixed order: recovery, a stop
 * if the folder holds an interrupted batch, undo, and last the planning of new names. The actions
 * that make new names meet in runBatch, which checks and prints a plan before --apply lets it run.
 * Undo and recovery print and run their own plans, and all three paths turn the outcome into
 * messages and an exit code in reportResult. Results go to standard output and complaints to
 * standard error, so the output can be piped.
 */
#include "app/cli/renamecommand.h"

#include "core/batchhistory.h"
#include "core/batchjournal.h"
#include "core/batchrecovery.h"
#include "core/capturedate.h"
#include "core/constants.h"
#include "core/datepattern.h"
#include "core/filepath.h"
#include "core/fileorder.h"
#include "core/folderlisting.h"
#include "core/renamebatch.h"
#include "core/renameplan.h"
#include "core/settings.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <optional>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Printed with fputs, not as a printf format, so a percent sign in it would need no doubling. The
// option words are repeated by hand in parseArguments, and the two have to be changed together.
const char usage[] =
    "Usage: kestrune-rename [OPTIONS] ACTION FOLDER [-- NAME...]\n"
    "Renames the files of FOLDER by their date, or edits their dated names, as Kestrune does:\n"
    "swap-safe, recorded before the first rename, undoable. Without --apply it only shows the\n"
    "plan and changes nothing.\n"
    "\n"
    "Actions:\n"
    "  --to-date [--source capture|file|capture-else-file]\n"
    "                       rename to the capture date (default), the file's modification\n"
    "                       time, or the capture date and else the file time\n"
    "  --append TEXT        append TEXT before the extension of dated names\n"
    "  --replace FROM TO [--ignore-case]\n"
    "                       replace FROM by TO between the date and the extension\n"
    "  --shift [+-]D:H:M:S  shift the time in dated names\n"
    "  --convert FROM-PATTERN TO-PATTERN\n"
    "                       rewrite the date part from one pattern to the other\n"
    "  --undo               undo the folder's last completed batch\n"
    "  --recover finish|rollback\n"
    "                       settle a batch that was cut short\n"
    "\n"
    "Options:\n"
    "  --apply              carry the plan out (default: a dry run)\n"
    "  --pattern P          the date pattern (default: the active pattern of the settings)\n"
    "  --grouping exact|number|none\n"
    "                       keep companions (same base name, or same digits) with their\n"
    "                       photo when renaming to date (default: exact)\n"
    "  --json               print the plan and the result as JSON lines\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "Files: by default every unrenamed file (--to-date) or every file named by date (the\n"
    "edits; --convert: every file whose name starts with a date in FROM-PATTERN); or the\n"
    "NAMEs after --.\n"
    "\n"
    "Exit status: 0 done (or a dry run without conflicts), 1 conflicts or a file without a\n"
    "date (nothing changed), 2 bad arguments, 3 a batch that failed (its files went back\n"
    "where they could), 4 a batch left interrupted (--recover settles it).\n";

// None stands for "no action seen yet": setAction relies on it to notice a second action, and
// parseArguments refuses a command line that still has it at the end.
enum class Action { None, ToDate, Append, Replace, Shift, Convert, Undo, Recover };

// The defaults here are what a run gets when the option is left out. With --help or --version the
// parser returns early, so the folder can still be empty and the action None.
struct Options
{
    Action action = Action::None;
    QString folder;
    QStringList names;
    // Kept apart from names being empty: a "--" with nothing after it selects no files, while no
    // "--" at all selects every fitting file of the folder.
    bool namesGiven = false;
    QString source = QStringLiteral("capture");
    QString text;    // append
    QString from;    // replace, convert
    QString to;      // replace, convert
    bool ignoreCase = false;
    // In seconds, with the sign already applied. The parser refuses a zero, so with the Shift
    // action this is nonzero.
    qint32 shift = 0;
    // Empty means that no --pattern was given, and the pattern selected in the settings is used
    // instead.
    std::optional<QString> pattern;
    // Read for rename to date only; the edits sort the folder with NoGrouping whatever is set
    // here.
    int grouping = ExactMatching;
    RecoveryDirection direction = RecoveryDirection::Finish;
    bool apply = false;
    bool json = false;
    bool help = false;
    bool version = false;
};

// Every text goes out as the exact bytes of the names it holds; standard output carries
// the plan and the result, standard error the messages.
void writeOut(const QString &text)
{
    const QByteArray bytes = encodeFileName(text) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeError(const QString &text)
{
    const QByteArray bytes = "kestrune-rename: " + encodeFileName(text) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// A JSON string in ASCII: every other character as \u escapes of its UTF-16 units. A byte
// of a name that is not UTF-8 is held as a lone surrogate U+DC80..U+DCFF and comes out as
// that escape, which JSON readers keep (Python's json with os.fsencode gives the bytes
// back), so a name survives the round trip.
QByteArray jsonString(const QString &text)
{
    QByteArray out;
    // Room for plain text and its two quotes. Escapes make the result longer, and the array then
    // grows by itself.
    out.reserve(text.size() + 2);
    out += '"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(u));
            out += escape;
        }
    }
    out += '"';
    return out;
}

// Builds one JSON object on one line, with the fields in the order they are added. Each add
// returns the object itself, so a temporary can be filled and printed in a single expression;
// nothing is written until print is called.
class JsonLine
{
public:
    JsonLine &add(const char *key, const QString &value) { return raw(key, jsonString(value)); }
    // Callers cast sizes to int because a qsizetype converts equally well to int and to bool,
    // which would make the call ambiguous.
    JsonLine &add(const char *key, int value) { return raw(key, QByteArray::number(value)); }
    // A bare string literal as the value would end up here and print true, since the built-in
    // conversion from pointer to bool wins over the one to QString. Text values therefore have to
    // be passed as a QString, for example through QStringLiteral.
    JsonLine &add(const char *key, bool value) { return raw(key, value ? "true" : "false"); }
    JsonLine &add(const char *key, const QStringList &values)
    {
        QByteArray list = "[";
        for (const QString &value : values)
            list += (list.size() > 1 ? "," : "") + jsonString(value);
        return raw(key, list + "]");
    }
    void print() const
    {
        const QByteArray line = "{" + m_fields + "}\n";
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }

private:
    // The value must already be valid JSON, as it goes in unquoted; only the key is quoted here.
    JsonLine &raw(const char *key, const QByteArray &value)
    {
        if (!m_fields.isEmpty())
            m_fields += ',';
        m_fields += jsonString(QString::fromLatin1(key)) + ':' + value;
        return *this;
    }
    QByteArray m_fields;
};

// The folder as an absolute path kept in its exact bytes: Qt's own current path would
// turn bytes that are not UTF-8 into replacement characters.
QString absoluteFolder(const QString &folder)
{
    // cleanPath works on the text alone and follows no links: "/a/link/.." becomes "/a" wherever
    // the link points.
    if (!QDir::isRelativePath(folder))
        return QDir::cleanPath(folder);
    QByteArray cwd(4096, '\0');
    // getcwd reports ERANGE when the path does not fit, and the buffer is then doubled, from 4096
    // bytes up to 2 MiB. After any other error, or when even that is too small, Qt's path is
    // taken, at the price of the exact bytes.
    while (!getcwd(cwd.data(), size_t(cwd.size()))) {
        if (errno != ERANGE || cwd.size() > (1 << 20))
            return QDir::cleanPath(QDir::currentPath() + u'/' + folder);
        cwd.resize(cwd.size() * 2);
    }
    // The buffer is longer than the path and padded with zeros, so the length has to come from
    // qstrlen and not from cwd.size().
    return QDir::cleanPath(decodeFileName(cwd.constData(), qstrlen(cwd.constData())) + u'/' + folder);
}

bool isFolder(const QString &path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder. A path that is
    // missing or can't be reached gives false, just like a plain file.
    struct stat info;
    return ::stat(encodeFileName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "[+-]D:H:M:S", every field digits; the sign applies to the whole shift.
std::optional<qint32> parseShift(const QString &text)
{
    QString rest = text;
    qint64 sign = 1;
    if (rest.startsWith(u'+') || rest.startsWith(u'-')) {
        sign = rest.startsWith(u'-') ? -1 : 1;
        rest.remove(0, 1);
    }
    // split keeps empty parts, so "1::0:0" still has four fields and is turned down below for the
    // empty one, while "1:0:0" fails on the count.
    const QStringList fields = rest.split(u':');
    if (fields.size() != 4)
        return std::nullopt;
    qint64 values[4];
    for (int i = 0; i < 4; ++i) {
        const QString &field = fields.at(i);
        // At most ten digits, so the largest field is 9999999999 and toLongLong can't overflow.
        if (field.isEmpty() || field.size() > 10)
            return std::nullopt;
        // Checks for the ASCII digits, which also refuses a second sign inside a field, as in
        // "1:-2:0:0".
        for (const QChar c : field) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        // The sign goes into each field: "-0:01:30:00" gives 0, -1, -30 and 0, a shift of an hour
        // and a half back. Applied to the first field alone it would be lost whenever the days are
        // 0.
        values[i] = sign * field.toLongLong();
    }
    return shiftSeconds(values[0], values[1], values[2], values[3]);
}

// Parses the command line; on a fault, says what is wrong and answers false.
bool parseArguments(const QList<QByteArray> &arguments, Options &options)
{
    // Shared by the loop and by the value lambda, which moves it on past the value it takes, so
    // the loop doesn't see that value as an option of its own.
    int i = 0;
    auto value = [&](const char *option) -> std::optional<QString> {
        if (i + 1 >= arguments.size()) {
            writeError(QStringLiteral("%1 needs a value").arg(QLatin1String(option)));
            return std::nullopt;
        }
        // Takes the next argument whatever it looks like. That is what lets "--shift -1:0:0:0"
        // work, and it also means that "--append --apply" appends the text "--apply".
        return decodeFileName(arguments.at(++i));
    };
    auto setAction = [&](Action action, const QByteArray &name) {
        // The same action given twice is refused as well, since only the presence of an earlier
        // one is tested.
        if (options.action != Action::None) {
            writeError(QStringLiteral("give one action only (%1 came after another)").arg(QString::fromLatin1(name)));
            return false;
        }
        options.action = action;
        return true;
    };
    QStringList positional;
    for (; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments.at(i);
        // Ends the options for good: everything behind it is a file name, so names that begin with
        // a dash can be given and an --apply placed there is not an option.
        if (argument == "--") {
            options.namesGiven = true;
            for (++i; i < arguments.size(); ++i)
                options.names << decodeFileName(arguments.at(i));
            break;
        }
        if (argument == "--help" || argument == "-h") {
            // Parsing goes on after this, so a fault in a later argument still ends the run as a
            // bad command line and no help is shown.
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--apply") {
            options.apply = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--ignore-case") {
            options.ignoreCase = true;
        } else if (argument == "--to-date") {
            if (!setAction(Action::ToDate, argument))
                return false;
        } else if (argument == "--undo") {
            if (!setAction(Action::Undo, argument))
                return false;
        } else if (argument == "--source") {
            const auto source = value("--source");
            if (!source)
                return false;
            if (*source != u"capture" && *source != u"file" && *source != u"capture-else-file") {
                writeError(QStringLiteral("--source takes capture, file or capture-else-file, not \"%1\"").arg(*source));
                return false;
            }
            options.source = *source;
        } else if (argument == "--append") {
            const auto text = value("--append");
            if (!text || !setAction(Action::Append, argument))
                return false;
            options.text = *text;
        } else if (argument == "--replace" || argument == "--convert") {
            const bool replace = argument == "--replace";
            const auto from = value(argument.constData());
            // The second value is read only when the first was there, so a command line that ends
            // too early gets one message and not two.
            const auto to = from ? value(argument.constData()) : std::nullopt;
            if (!to || !setAction(replace ? Action::Replace : Action::Convert, argument))
                return false;
            options.from = *from;
            options.to = *to;
        } else if (argument == "--shift") {
            const auto text = value("--shift");
            if (!text || !setAction(Action::Shift, argument))
                return false;
            const std::optional<qint32> seconds = parseShift(*text);
            // An empty result covers both a wrong form and a total that shiftSeconds turns down; a
            // zero shift such as "0:0:0:0" is stopped here because it would change no name.
            if (!seconds || *seconds == 0) {
                writeError(QStringLiteral("--shift takes [+-]D:H:M:S with digits, a total other than zero "
                                          "and within 68 years, not \"%1\"").arg(*text));
                return false;
            }
            options.shift = *seconds;
        } else if (argument == "--recover") {
            const auto direction = value("--recover");
            if (!direction || !setAction(Action::Recover, argument))
                return false;
            if (*direction != u"finish" && *direction != u"rollback") {
                writeError(QStringLiteral("--recover takes finish or rollback, not \"%1\"").arg(*direction));
                return false;
            }
            options.direction = *direction == u"finish" ? RecoveryDirection::Finish : RecoveryDirection::RollBack;
        } else if (argument == "--pattern") {
            const auto pattern = value("--pattern");
            if (!pattern)
                return false;
            // One letter is enough, and case counts: "YYYY" passes, while "abc" or "y" does not.
            if (!pattern->contains(u'Y') && !pattern->contains(u'M') && !pattern->contains(u'D')
                && !pattern->contains(u'h') && !pattern->contains(u'm') && !pattern->contains(u's')) {
                writeError(QStringLiteral("the pattern \"%1\" holds no date or time letter (Y, M, D, h, m, s)").arg(*pattern));
                return false;
            }
            options.pattern = *pattern;
        } else if (argument == "--grouping") {
            const auto grouping = value("--grouping");
            if (!grouping)
                return false;
            if (*grouping == u"exact")
                options.grouping = ExactMatching;
            else if (*grouping == u"number")
                options.grouping = NumberMatching;
            else if (*grouping == u"none")
                options.grouping = NoGrouping;
            else {
                writeError(QStringLiteral("--grouping takes exact, number or none, not \"%1\"").arg(*grouping));
                return false;
            }
        } else if (argument.startsWith("-") && argument.size() > 1) {
            writeError(QStringLiteral("unknown option %1 (see --help)").arg(decodeFileName(argument)));
            return false;
        } else {
            // A single "-" arrives here too and is taken as a folder name. The number of folders
            // is checked after the loop, so the folder may stand before or after the options.
            positional << decodeFileName(argument);
        }
    }
    // Must come before the checks below, or --help alone would be refused for having no action and
    // no folder.
    if (options.help || options.version)
        return true;
    if (options.action == Action::None) {
        writeError(QStringLiteral("no action given: --to-date, --append, --replace, --shift, --convert, --undo or --recover (see --help)"));
        return false;
    }
    if (positional.size() != 1) {
        writeError(positional.isEmpty() ? QStringLiteral("no folder given")
                                        : QStringLiteral("one folder only; file names go after --"));
        return false;
    }
    if (options.namesGiven && (options.action == Action::Undo || options.action == Action::Recover)) {
        writeError(QStringLiteral("--undo and --recover take the folder's whole batch, not names"));
        return false;
    }
    options.folder = absoluteFolder(positional.first());
    return true;
}

// The names of the folder a batch would take, or the names given, which must be among them.
bool chooseNames(const Options &options, const QStringList &candidates, const char *what, QStringList &names)
{
    if (!options.namesGiven) {
        names = candidates;
        return true;
    }
    const QSet<QString> known(candidates.cbegin(), candidates.cend());
    // One unknown name refuses the whole command, so a misspelt name can't lead to a batch that
    // covers only part of what was asked for.
    for (const QString &name : options.names) {
        if (!known.contains(name)) {
            writeError(QStringLiteral("\"%1\" is not %2 of %3").arg(name, QLatin1String(what), options.folder));
            return false;
        }
    }
    names = options.names;
    // The names come in the order they were typed. Sorting makes the plan independent of that
    // order, and dropping duplicates keeps a name typed twice from entering the batch twice.
    sortFileNames(names);
    names.removeDuplicates();
    return true;
}

// For rename to date: the groups of the unrenamed list, or those that hold a name given.
bool chooseGroups(const Options &options, const QList<QStringList> &unrenamed, QList<QStringList> &groups)
{
    if (!options.namesGiven) {
        groups = unrenamed;
        return true;
    }
    // Maps each name to the index of its group, so any member stands for the whole group. With the
    // groups {a.jpg, a.raw} and {b.jpg}, giving "a.raw" takes both files of the first.
    QHash<QString, int> groupOf;
    for (int i = 0; i < unrenamed.size(); ++i) {
        for (const QString &name : unrenamed.at(i))
            groupOf.insert(name, i);
    }
    // One flag per group: a group is added once even when several of its files are named, and the
    // groups keep the order of the unrenamed list.
    QList<bool> taken(unrenamed.size(), false);
    for (const QString &name : options.names) {
        const auto found = groupOf.constFind(name);
        if (found == groupOf.cend()) {
            writeError(QStringLiteral("\"%1\" is not an unrenamed file of %2").arg(name, options.folder));
            return false;
        }
        taken[*found] = true;
    }
    for (int i = 0; i < unrenamed.size(); ++i) {
        if (taken.at(i))
            groups << unrenamed.at(i);
    }
    return true;
}

// Counts the renames of a large batch on a terminal, so a long wait shows it is moving.
// The tests of crash safety set KESTRUNE_RENAME_KILL_AFTER=N to have the process killed
// for real right after its Nth rename, at a point of their choosing rather than a moment.
class Progress
{
public:
    // The counter appears only for more than 2000 files, on a terminal and without --json. An
    // unset or non-numeric variable reads as 0, which leaves the kill switched off.
    Progress(qsizetype files, bool json)
        : m_shown(!json && files > 2000 && isatty(STDERR_FILENO)), m_files(files),
          m_killAfter(qEnvironmentVariableIntValue("KESTRUNE_RENAME_KILL_AFTER"))
    {
    }
    ~Progress()
    {
        if (m_shown && m_count > 0)
            std::fputs("\n", stderr);
    }
    RenamePrimitive primitive()
    {
        // With nothing to count, the batch is handed an empty function and not a wrapper around
        // each rename.
        if (!m_shown && m_killAfter <= 0)
            return {};
        // The function holds a pointer to this object, so the Progress must outlive the batch that
        // uses it; the callers keep it as a local variable beside the call.
        return [this](const FolderRenamer &folder, const QString &from, const QString &to, QString *reason) {
            const bool renamed = folder.rename(from, to, reason);
            // Counts attempts, whether they succeeded or not. The kill comes after the rename has
            // been carried out, and as SIGKILL can't be caught, no destructor or cleanup gets to
            // run.
            ++m_count;
            if (m_killAfter > 0 && m_count >= m_killAfter)
                ::kill(::getpid(), SIGKILL);
            // The carriage return lets each count overwrite the one before. Renames and files are
            // shown as two numbers because a file can pass through a temporary name on its way to
            // the new one.
            if (m_shown && m_count % 500 == 0)
                std::fprintf(stderr, "\rkestrune-rename: %lld renames for %lld files", m_count, qlonglong(m_files));
            return renamed;
        };
    }

private:
    bool m_shown;
    qsizetype m_files;
    long long m_killAfter;
    long long m_count = 0;
};

void printPlan(const Options &options, const QStringList &oldNames, const QStringList &newNames,
               const QSet<QString> &fromFallback)
{
    // The two lists run in parallel: newNames must hold an entry for every index of oldNames. The
    // fallback set is looked up by old name.
    for (qsizetype i = 0; i < oldNames.size(); ++i) {
        const bool fileDate = fromFallback.contains(oldNames.at(i));
        if (options.json)
            JsonLine().add("old", oldNames.at(i)).add("new", newNames.at(i)).add("fileDate", fileDate).print();
        else
            writeOut(previewLine(oldNames.at(i), newNames.at(i), fileDate ? QStringLiteral("(file date)") : QString()));
    }
}

// A fault that stops the batch before anything changes: a message, and a JSON line too.
void reportConflict(const Options &options, const QString &message, const QString &name = {})
{
    writeError(message);
    if (options.json) {
        JsonLine line;
        // The message goes out here as well as on standard error, so a script that reads only the
        // JSON lines still learns why nothing was changed.
        line.add("conflict", message);
        if (!name.isEmpty())
            line.add("name", name);
        line.print();
    }
}

// After a batch: what happened, and the exit code that says it.
int reportResult(const Options &options, int planned, const RenameBatchResult &result, bool recordKept)
{
    bool leftTemporary = false;
    for (const RenameFailure &failure : result.failures) {
        // Equal names mean the file is back where it began. Otherwise it is stuck elsewhere, and
        // the message has to say under which name it can be found.
        writeError(failure.currentName == failure.oldName
                       ? QStringLiteral("\"%1\" was not renamed to \"%2\": %3").arg(failure.oldName, failure.newName, failure.reason)
                       : QStringLiteral("\"%1\" was not renamed to \"%2\" and is now named \"%3\": %4")
                             .arg(failure.oldName, failure.newName, failure.currentName, failure.reason));
        leftTemporary = leftTemporary || Kestrune::isLeftoverName(failure.currentName);
        if (options.json)
            JsonLine().add("failed", failure.oldName).add("new", failure.newName)
                .add("now", failure.currentName).add("reason", failure.reason).print();
    }
    // Either sign is enough: a file that still bears a temporary name, or a running record that is
    // still there after the batch.
    const bool interrupted = leftTemporary || recordKept;
    const int code = result.succeeded() ? ExitDone : interrupted ? ExitInterrupted : ExitRolledBack;
    if (interrupted)
        writeError(QStringLiteral("the batch in %1 is left interrupted; settle it with "
                                  "\"kestrune-rename --recover finish %1\" or \"--recover rollback\"")
                       .arg(options.folder));
    // "renamed" is what remains after the failures: 10 planned with 2 failures prints renamed 8
    // and failed 2. Note that "failed" is a number in this closing line but a file name in the
    // lines for single failures.
    if (options.json)
        JsonLine().add("result", QString::fromLatin1(code == ExitDone ? "done" : interrupted ? "interrupted" : "failed"))
            .add("renamed", int(planned - result.failures.size())).add("failed", int(result.failures.size()))
            .add("exit", code).print();
    return code;
}

// Plans, checks, shows and (with --apply) carries out one batch, as the window's preview
// and Ok do.
int runBatch(const Options &options, const RenamePlan &plan)
{
    if (!plan.isValid()) {
        reportConflict(options, plan.error);
        // The hint is for the default source only, as the other two read the file's time.
        if (options.action == Action::ToDate && options.source == u"capture")
            writeError(QStringLiteral("(--source capture-else-file takes the file's time for files without a "
                                      "capture date; names after -- choose the files)"));
        return ExitConflicts;
    }
    // The window names left-out files before its preview and renames the rest; a script
    // has nobody to ask, so a plan that leaves files out changes nothing.
    for (const RenamePlan::Skipped &skipped : plan.skipped)
        reportConflict(options, QStringLiteral("\"%1\" keeps its name: %2").arg(skipped.name, skipped.reason), skipped.name);
    const RenameBatch batch(options.folder, plan.oldNames, plan.newNames);
    const std::optional<NameClash> clash = batch.check();
    if (clash)
        reportConflict(options, clash->message(), clash->oldName);
    // The plan is shown even when there is a conflict, so the clash can be seen among the other
    // names; the run ends right after it, with or without --apply.
    printPlan(options, plan.oldNames, plan.newNames, plan.fromFallback);
    if (clash || !plan.skipped.isEmpty())
        return ExitConflicts;
    if (!options.apply) {
        if (options.json)
            JsonLine().add("result", QStringLiteral("dry-run")).add("planned", int(plan.oldNames.size())).add("exit", 0).print();
        return ExitDone;
    }
    // An empty plan ends before execute and recordCompletedBatch, so a run that renames nothing
    // leaves no entry in the undo history.
    if (plan.oldNames.isEmpty()) {
        if (options.json)
            JsonLine().add("result", QStringLiteral("done")).add("renamed", 0).add("failed", 0).add("exit", 0).print();
        return ExitDone;
    }
    Progress progress(plan.oldNames.size(), options.json);
    const RenameBatchResult result = batch.execute(progress.primitive(), true);
    // Whatever was renamed can be undone, from here or from the window.
    recordCompletedBatch(RenameBatch::completedPart(batch, result));
    // The running record is looked up after execute has returned: one that exists now means the
    // batch did not come to its end.
    return reportResult(options, int(plan.oldNames.size()), result, readRunningBatch(options.folder).has_value());
}

int runUndo(const Options &options)
{
    const std::optional<JournalBatch> last = lastCompletedBatch(options.folder);
    if (!last) {
        reportConflict(options, QStringLiteral("There is no batch rename to undo in this folder."));
        return ExitConflicts;
    }
    // The folder may have changed since the batch, so planUndo gets the names present now. One
    // missing file refuses the whole undo, and no part of it is carried out.
    const QStringList present = listFolderEntryNames(options.folder);
    const UndoPlan undo = planUndo(*last, QSet<QString>(present.cbegin(), present.cend()));
    if (!undo.isValid()) {
        reportConflict(options, QStringLiteral("The last batch rename can't be undone: \"%1\" is no longer in the folder.")
                                    .arg(undo.missingName), undo.missingName);
        return ExitConflicts;
    }
    // Undo is an ordinary batch with the names the other way round, and so goes through the same
    // check and the same execute as a rename.
    const RenameBatch batch(options.folder, undo.oldNames, undo.newNames);
    if (const std::optional<NameClash> clash = batch.check()) {
        reportConflict(options, QStringLiteral("The last batch rename can't be undone: %1").arg(clash->message()), clash->oldName);
        printPlan(options, undo.oldNames, undo.newNames, {});
        return ExitConflicts;
    }
    printPlan(options, undo.oldNames, undo.newNames, {});
    if (!options.apply) {
        if (options.json)
            JsonLine().add("result", QStringLiteral("dry-run")).add("planned", int(undo.oldNames.size())).add("exit", 0).print();
        return ExitDone;
    }
    Progress progress(undo.oldNames.size(), options.json);
    const RenameBatchResult result = batch.execute(progress.primitive(), true);
    // What could not be taken back stays to be undone.
    dropLastCompletedBatch(options.folder);
    // Recorded only after the old entry has been dropped; the other way round, the drop would hit
    // the remainder just written. When every file went back there is nothing left to record.
    const JournalBatch rest = undoRemainder(*last, result);
    if (!rest.entries.isEmpty())
        recordCompletedBatch(rest);
    return reportResult(options, int(undo.oldNames.size()), result, readRunningBatch(options.folder).has_value());
}

// These words are the "place" values of the JSON lines, so a change to them reaches the scripts
// that read them.
QString placeText(const RecoveryItem &item)
{
    // Has no default, so that a compiler which warns about unhandled enumerators points here when
    // a place is added.
    switch (item.place) {
    case BatchPlace::Old: return QStringLiteral("old name");
    case BatchPlace::Temporary: return QStringLiteral("temporary name");
    case BatchPlace::New: return QStringLiteral("new name");
    case BatchPlace::Unknown: break;
    }
    return QStringLiteral("unknown");
}

int runRecover(const Options &options)
{
    const RecoveryPlan plan = planRecovery(options.folder);
    // Having nothing to settle counts as success, so a script can call --recover without looking
    // first.
    if (plan.isEmpty()) {
        writeError(QStringLiteral("no interrupted batch in %1").arg(options.folder));
        if (options.json)
            JsonLine().add("result", QStringLiteral("nothing to recover")).add("exit", 0).print();
        return ExitDone;
    }
    if (!plan.refusal.isEmpty()) {
        // A record that names anything but a file of the folder is not followed either way.
        writeError(QStringLiteral("the record of the interrupted batch in %1 can't be followed: %2; nothing was touched")
                       .arg(options.folder, plan.refusal));
        if (options.json)
            JsonLine().add("result", QStringLiteral("record refused")).add("exit", int(ExitConflicts)).print();
        return ExitConflicts;
    }
    const bool finish = options.direction == RecoveryDirection::Finish;
    for (const RecoveryItem &item : plan.items) {
        const QString now = item.currentName();
        // The direction decides only which of the recorded names is the goal. A file that has
        // already reached it is listed all the same.
        const QString target = finish ? item.entry.newName : item.entry.oldName;
        if (options.json)
            JsonLine().add("now", now).add("old", item.entry.oldName).add("new", item.entry.newName)
                .add("place", placeText(item)).print();
        else
            writeOut(item.place == BatchPlace::Unknown
                         ? QStringLiteral("%1 -> %2  (where it is now cannot be told; left alone)").arg(item.entry.oldName, target)
                         : previewLine(now, target));
    }
    for (const QString &leftover : plan.leftovers) {
        // A leftover has no recorded names to go by, only its ending: "a.jpg.KestruneTmp" can go
        // back to "a.jpg", but what it was to become is unknown.
        const QString target = leftover.chopped(Kestrune::temporarySuffix.size());
        if (options.json)
            JsonLine().add("now", leftover).add("leftover", true).print();
        else
            writeOut(previewLine(leftover, target));
    }
    if (!plan.hasJournal)
        writeError(QStringLiteral("no record of the batch is left in %1: only rolling back, by taking the "
                                  "\".KestruneTmp\" ending off, is possible").arg(options.folder));
    // Without a record the new names are unknown, so finishing is refused. This comes before the
    // dry-run test, so a trial run already gives the exit code that --apply would.
    if (finish && !plan.hasJournal)
        return ExitConflicts;
    if (!options.apply) {
        if (options.json)
            JsonLine().add("result", QStringLiteral("dry-run")).add("exit", 0).print();
        return ExitDone;
    }
    Progress progress(plan.items.size(), options.json);
    const RenameBatchResult result = recoverBatch(plan, options.direction, progress.primitive());
    // A finished batch is undone like any other.
    if (finish) {
        const JournalBatch done = finishedRecoveryPart(plan, result);
        if (!done.entries.isEmpty())
            recordCompletedBatch(done);
    }
    // Leftovers count as planned too, because the closing line subtracts the failures from this
    // number.
    return reportResult(options, int(plan.items.size() + plan.leftovers.size()), result,
                        readRunningBatch(options.folder).has_value());
}

} // namespace

int runRenameCommand(const QList<QByteArray> &arguments)
{
    Options options;
    if (!parseArguments(arguments, options))
        return ExitBadArguments;
    if (options.help) {
        std::fputs(usage, stdout);
        return ExitDone;
    }
    if (options.version) {
        // %s reads up to a zero byte, so the version constant has to stay zero-terminated text.
        std::printf("kestrune-rename %s\n", Kestrune::version.data());
        return ExitDone;
    }
    // Tested before any record or listing is read, so a mistyped path is reported as a bad
    // argument and not as a folder with nothing to do.
    if (!isFolder(options.folder)) {
        writeError(QStringLiteral("%1 is not a folder").arg(options.folder));
        return ExitBadArguments;
    }
    // Has to come before the test for an interrupted batch, which would otherwise turn away the
    // very command that settles it.
    if (options.action == Action::Recover)
        return runRecover(options);
    // A batch cut short is settled first, as the window asks when the folder opens.
    if (!planRecovery(options.folder).isEmpty()) {
        reportConflict(options, QStringLiteral("a batch rename in %1 was interrupted before it ended; settle it first "
                                               "with \"kestrune-rename --recover finish %1\" (or \"--recover rollback\")")
                                    .arg(options.folder));
        return ExitInterrupted;
    }
    // Undo works from the recorded names alone, so it is done before the date pattern and the file
    // lists are read.
    if (options.action == Action::Undo)
        return runUndo(options);

    // value_or evaluates its argument in any case, so the settings are read even when --pattern is
    // given.
    const QString pattern = options.pattern.value_or(readSelectedDatePattern());
    const FolderLists lists = sortIntoLists(listFolderFiles(options.folder), pattern,
                                            options.action == Action::ToDate ? options.grouping : NoGrouping);
    switch (options.action) {
    case Action::ToDate: {
        QList<QStringList> groups;
        if (!chooseGroups(options, lists.unrenamed, groups))
            return ExitBadArguments;
        // "capture" reads the capture date with nothing to fall back on, "file" reads the
        // modification time alone, and "capture-else-file" tries the capture date first and then
        // the modification time. A null fallback means there is no second try.
        DateReader reader = options.source == u"file" ? fileModifiedDate : captureDate;
        DateReader fallback = options.source == u"capture-else-file" ? fileModifiedDate : nullptr;
        return runBatch(options, planRenameToDate(options.folder, groups, reader, pattern, fallback));
    }
    case Action::Append:
    case Action::Replace:
    case Action::Shift: {
        QStringList names;
        if (!chooseNames(options, lists.workFiles, "a file named by date", names))
            return ExitBadArguments;
        // The date part of a name is as long as its pattern: "YYYY-MM-DD" gives 10. Append and
        // replace need only this length, while a shift has to read the date and so gets the
        // pattern itself.
        const int patternLength = int(pattern.size());
        if (options.action == Action::Append)
            return runBatch(options, planAppend(names, options.text, patternLength));
        if (options.action == Action::Replace)
            return runBatch(options, planReplace(names, patternLength, options.from, options.to,
                                                 options.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive));
        return runBatch(options, planShift(names, pattern, options.shift));
    }
    case Action::Convert: {
        // The files whose names start with a date in the pattern they are converted from.
        QStringList fitting;
        // parseDateName needs a place for the date it reads; here only its answer counts, whether
        // the name begins with one.
        DateFields date;
        for (const QString &name : listFolderFiles(options.folder)) {
            // A temporary name is marked at its end and can still begin with a fitting date, so it
            // has to be left out explicitly.
            if (!Kestrune::isLeftoverName(name) && parseDateName(name, options.from, date))
                fitting << name;
        }
        sortFileNames(fitting);
        QStringList names;
        if (!chooseNames(options, fitting, "a file named by date in the pattern converted from", names))
            return ExitBadArguments;
        return runBatch(options, planConvertPattern(names, options.from, options.to));
    }
    // Listed so that the switch names every action. None of them gets this far: the parser refuses
    // None, and the other two have returned above.
    case Action::None:
    case Action::Undo:
    case Action::Recover:
        break;
    }
    return ExitBadArguments;
}
