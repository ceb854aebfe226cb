// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include "cli/qtoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace cli {

namespace {

// The option constants serve both describe(), which registers them, and parseArguments(), which
// queries them, so the names cannot drift apart. None declares a value name, so the parser treats
// each as a plain switch; rawOperands() counts on that.
const QCommandLineOption VerifyOption(QStringLiteral("verify"),
                                      QStringLiteral("Walk a whole drive (given by its letter, e.g. E:, or by any path "
                                                     "on it; default: the drive of the current folder) and print the "
                                                     "probable day of the last virus scan."));
const QCommandLineOption DetailsOption(QStringLiteral("details"),
                                       QStringLiteral("With --verify: also print the ten most frequent dates and the "
                                                      "survey's counts."));
const QCommandLineOption JsonOption(QStringLiteral("json"),
                                    QStringLiteral("With --verify: print the whole survey as one JSON object; with "
                                                   "--dates: one JSON object per FILE and line; with --drives: one "
                                                   "JSON object per drive and line."));
const QCommandLineOption HelpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Print this help, and exit."));
const QCommandLineOption
    HelpAllOption(QStringLiteral("help-all"),
                  QStringLiteral("Print this help with Qt's own options for the window, and exit."));

// The project's homepage, as the AppStream metainfo gives it.
const QString BugReportLine = QStringLiteral("Report bugs at https://folvik.org/.\n");

// One usage line per mode, in place of the parser's one line for all.
const QString UsageLines = QStringLiteral("Usage: folvik [QT-OPTION...] [FOLDER | FILE]\n"
                                          "       folvik --verify [--details | --json] [DRIVE-OR-PATH]\n"
                                          "       folvik --dates [--json] FILE...\n"
                                          "       folvik --drives [--json | --brief]\n"
                                          "       folvik --help | --help-all | --version\n\n");

// -V and --version as GNU tools spell them; -v, the version before, still works.
const QCommandLineOption VersionOption(QStringList{QStringLiteral("V"), QStringLiteral("version")},
                                       QStringLiteral("Print the version, the copyright and the licence."));
// The constructor takes no flags, so a lambda builds the constant: "-v" is registered and parsed
// like the others, but the help leaves it out.
const QCommandLineOption OldVersionOption = [] {
    QCommandLineOption option(QStringLiteral("v"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}();
const QCommandLineOption DatesOption(QStringLiteral("dates"),
                                     QStringLiteral("Print each FILE's created, modified and last-accessed lines."));
const QCommandLineOption DrivesOption(QStringLiteral("drives"),
                                      QStringLiteral("List every drive: letter, kind, label, mount point, file "
                                                     "system, size and free space."));
const QCommandLineOption BriefOption(QStringLiteral("brief"),
                                     QStringLiteral("With --drives: print only each drive's letter and mount point "
                                                    "(tab between), from the mount table and the remembered "
                                                    "letters, without asking any volume."));

// Both helpText() and parseArguments() set up their parser here, so the printed help and the
// accepted options come from one registration. The positional arguments only shape the help text:
// the parser does not enforce them, and parseArguments() checks operand counts itself.
void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Browse files with their dates and find the day of the last virus scan.\n"
                       "Without an action, opens the window, in FOLDER if one is given, with Qt's options\n"
                       "(see --help-all). Exit status: 0 a result, 1 nothing to count, 2 bad arguments or a\n"
                       "refused drive, 3 the survey failed, 4 a write error, 130 interrupted."));
    parser.addOptions({VerifyOption, DetailsOption, JsonOption, DatesOption, DrivesOption, BriefOption});
    parser.addOption(HelpOption);
    parser.addOption(HelpAllOption);
    parser.addOption(VersionOption);
    parser.addOption(OldVersionOption);
    parser.addPositionalArgument(QStringLiteral("DRIVE-OR-PATH"),
                                 QStringLiteral("With --verify: the drive, by its letter or by any path on it."),
                                 QStringLiteral("[DRIVE-OR-PATH]"));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("With --dates: the files to read."),
                                 QStringLiteral("[FILE...]"));
    parser.addPositionalArgument(
        QStringLiteral("FOLDER"),
        QStringLiteral(
            "Without an action: the folder the window shows (for a file, its folder with the file selected)."),
        QStringLiteral("[FOLDER]"));
}

// The operands exactly as passed: every argument that is not an option (no
// option takes a value), and everything after "--".
QList<QByteArray> rawOperands(int argc, char *argv[])
{
    QList<QByteArray> operands;
    bool optionsEnded = false;
    // Starts at 1 to skip the program name. The first "--" is dropped and ends the options, and a
    // lone "-" counts as an operand: "--dates - -- -x.txt" gives "-" and "-x.txt".
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (optionsEnded || !argument.startsWith('-') || argument.size() == 1)
            operands.append(argument);
    }
    return operands;
}

QList<QByteArray> operandsOf(const QCommandLineParser &parser, int argc, char *argv[])
{
    QList<QByteArray> raw = rawOperands(argc, argv);
    // The bytes in argv keep file names that do not survive decoding to QString and back, so they
    // are preferred. Just the counts are compared. A value split off by splitAttachedValues() is
    // in neither list: its raw argument starts with "-", and the parser was given the bare option.
    if (raw.size() == parser.positionalArguments().size())
        return raw;
    QList<QByteArray> encoded; // the parser read them differently: trust it
    for (const QString &operand : parser.positionalArguments())
        encoded.append(QFile::encodeName(operand));
    return encoded;
}

// "--verify=E:" and "--dates=a.txt" as GNU tools accept them: the option,
// and its value as the first operand, its bytes as passed.
struct AttachedValues {
    QStringList arguments; // for the parser, each "--opt=value" as "--opt"
    QList<QByteArray> values;
};

// The parser rejects a value given to a switch, so "--verify=E:" would fail as it stands. This
// passes on "--verify" alone and keeps "E:" aside for parseArguments() to put back among the
// operands.
AttachedValues splitAttachedValues(int argc, char *argv[])
{
    AttachedValues split;
    // The application object must exist by now, as the decoded arguments come from it. One index
    // walks this list and argv together, so both must hold the same arguments in the same order;
    // the i < argc test below keeps argv[i] in bounds.
    const QStringList arguments = QCoreApplication::arguments();
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Updated before the test below, so that after "--" a file called "--dates=x" remains an
        // operand.
        optionsEnded = optionsEnded || argument == u"--";
        const bool attached = i > 0 && i < argc && !optionsEnded
            && (argument.startsWith(u"--verify=") || argument.startsWith(u"--dates="));
        if (!attached) {
            split.arguments << argument;
            continue;
        }
        // Both cuts are at the first "=", so "--dates=a=b.txt" becomes "--dates" and "a=b.txt".
        // "--verify=" gives an empty value, which still counts as one operand later.
        split.arguments << argument.section(u'=', 0, 0);
        const QByteArray raw(argv[i]);
        split.values << raw.mid(raw.indexOf('=') + 1);
    }
    return split;
}

std::variant<Request, ArgumentError> fail(const QString &message)
{
    return ArgumentError{message};
}

// The first argument that names an unknown option, as it was typed (without
// a value after "="): the parser itself names the option without its dashes,
// and only the unknown letter of short options run together ("-hx").
QString unknownOptionAsTyped(const QStringList &unknownNames, const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1)) {
        if (argument == u"--")
            break;
        QString typed = argument.section(u'=', 0, 0);
        const bool longForm = typed.startsWith(u"--");
        const QString name = typed.mid(longForm ? 2 : 1);
        // Matches a whole name or, after a single dash, a one-letter unknown anywhere in the
        // cluster. For "-hx" the parser reports "x"; name is "hx", which contains it, so "-hx" is
        // returned whole. Long options need the full name, or "--next" could be blamed for an
        // unknown "x".
        const auto namesIt = [&](const QString &unknown) {
            return name == unknown || (!longForm && unknown.size() == 1 && name.contains(unknown));
        };
        if (typed.startsWith(u'-') && std::any_of(unknownNames.begin(), unknownNames.end(), namesIt))
            return typed;
    }
    // Reached when no argument matches; the caller passes a list that is not empty, so value(0) is
    // the first unknown name.
    return u'-' + unknownNames.value(0);
}

QString parseFailure(const QCommandLineParser &parser)
{
    // Unknown options get the program's own wording, with the argument as typed. Other failures,
    // such as the value in "--json=1", keep the parser's text.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("unknown option '%1'; try 'folvik --help'.")
            .arg(unknownOptionAsTyped(unknown, QCoreApplication::arguments()));
    return parser.errorText() + QStringLiteral(" Try 'folvik --help'.");
}

} // namespace

QString helpText(HelpScope scope)
{
    QCommandLineParser parser;
    describe(parser);
    const QString parserText = parser.helpText();
    // The parser's help opens with its own usage line; cutting after the first newline puts the
    // rest under UsageLines. Without a newline indexOf() gives -1, so mid(0) would keep the whole
    // text.
    const QString programOptions = UsageLines + parserText.mid(parserText.indexOf(u'\n') + 1);
    const QString options =
        scope == HelpScope::WithQtOptions ? programOptions + u'\n' + qtOptionsHelp() : programOptions;
    return options + u'\n' + BugReportLine;
}

QString versionText()
{
    return QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion()
        + QStringLiteral("\nCopyright (C) 2026 Folvik developers."
                         "\nLicense GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>."
                         "\nThis is free software: you are free to change and redistribute it."
                         "\nThere is NO WARRANTY, to the extent permitted by law.\n");
}

std::variant<Request, ArgumentError> parseArguments(int argc, char *argv[])
{
    QCommandLineParser parser;
    describe(parser);
    const AttachedValues attached = splitAttachedValues(argc, argv);
    // parse() reports a failure through its result, where process() would print and exit, so the
    // caller decides what to do with the ArgumentError.
    if (!parser.parse(attached.arguments))
        return fail(parseFailure(parser));

    Request request;
    // Attached values go first wherever they were typed: "--dates b.txt --dates=a.txt" gives
    // a.txt, then b.txt. "--verify=E: F:" makes two operands and is refused further down.
    request.operands = attached.values + operandsOf(parser, argc, argv);
    const bool verify = parser.isSet(VerifyOption);
    const bool dates = parser.isSet(DatesOption);
    const bool drives = parser.isSet(DrivesOption);
    const bool details = parser.isSet(DetailsOption);
    const bool json = parser.isSet(JsonOption);
    const bool brief = parser.isSet(BriefOption);

    // Help and then version are answered before the combination checks, so "--help --verify
    // --dates" gives help instead of an error. An unknown option has already failed in parse().
    // With both help options set, --help-all wins.
    if (parser.isSet(HelpAllOption) || parser.isSet(HelpOption)) {
        request.action = parser.isSet(HelpAllOption) ? Action::HelpAll : Action::Help;
        return request;
    }
    if (parser.isSet(VersionOption) || parser.isSet(OldVersionOption)) {
        request.action = Action::Version;
        return request;
    }
    if (verify && dates)
        return fail(QStringLiteral("--verify and --dates cannot be combined."));
    // At most one of verify and dates is set after the check above, so the message names the one
    // that clashes.
    if (drives && (verify || dates))
        return fail(QStringLiteral("--drives cannot be combined with --%1.")
                        .arg(verify ? QStringLiteral("verify") : QStringLiteral("dates")));
    if (details && !verify)
        return fail(QStringLiteral("--details goes with --verify."));
    if (json && !verify && !dates && !drives)
        return fail(QStringLiteral("--json goes with --verify, --dates or --drives."));
    if (details && json)
        return fail(QStringLiteral("--details and --json cannot be combined: the JSON object holds the details."));
    if (brief && !drives)
        return fail(QStringLiteral("--brief goes with --drives."));
    if (brief && json)
        return fail(QStringLiteral("--brief and --json cannot be combined."));

    if (verify) {
        if (request.operands.size() > 1)
            return fail(QStringLiteral("--verify takes one drive or path, not %1.").arg(request.operands.size()));
        request.action = Action::Verify;
        // The order of the two tests does not matter, because --details with --json was refused
        // above. An empty operand list is accepted and passed on as it is.
        request.output = json ? VerifyOutput::Json : details ? VerifyOutput::Details : VerifyOutput::Line;
        return request;
    }
    if (drives) {
        if (!request.operands.isEmpty())
            return fail(QStringLiteral("--drives takes no operand: it lists every drive."));
        request.action = Action::Drives;
        request.output = json ? VerifyOutput::Json : brief ? VerifyOutput::Brief : VerifyOutput::Line;
        return request;
    }
    if (dates) {
        if (request.operands.isEmpty())
            return fail(QStringLiteral("--dates needs at least one FILE."));
        request.action = Action::Dates;
        request.output = json ? VerifyOutput::Json : VerifyOutput::Line;
        return request;
    }
    // Getting here means no action option was set, so both returns are errors; the operand is
    // decoded just for the message.
    if (request.operands.isEmpty())
        return fail(QStringLiteral("choose an action: --verify, --dates or --drives (see --help)."));
    return fail(QStringLiteral("unexpected argument '%1': choose --verify, --dates or --drives (see --help).")
                    .arg(QString::fromLocal8Bit(request.operands.value(0))));
}

} // namespace cli
