/*
 * Writes bash and zsh completion scripts from the program's own CLI11 option tree, so they follow
 * the options without a second list. Collect walks the tree into a flat list of commands, each
 * with the path that serves as its key, and Describe settles how a value is completed, hints
 * before type names. BashCompletion turns the list into lookup functions around one fixed routine,
 * while ZshCompletion writes one function per command. Words and choices are fixed when the script
 * is made, but bridge serials are asked from the program at completion time. AddCompletionOption
 * makes both reachable through an option that the scripts themselves leave out.
 */
#include "CliCompletion.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

namespace {
// A new kind needs a case in both BashValue and ZshAction, and for bash a letter that the script's
// _complete_as knows. kFree, the default, offers nothing.
enum class EValueKind { kChoices, kFiles, kFolders, kFree, kWordsAndFiles, kList, kSerials };

// What the shells need to know of one option or positional.
struct SArgument {
    std::vector<std::string> names;  // "--driver", "-h"; empty for a positional
    std::string label;               // the positional's name, the value's type
    std::string description;
    bool takesValue = false;
    bool valueOptional = false;
    bool repeatable = false;
    EValueKind kind = EValueKind::kFree;
    std::vector<std::string> choices;  // or the words of a hint
    std::vector<std::string> listWords;
    std::string fileSuffix;
};

// One node of the tree. It holds its subcommands by name only; their own entries are found by
// path.
struct SCommand {
    std::string path;  // "" for the program itself, "dmx", "a b" for a nested command
    std::string name;
    std::string description;
    std::vector<SArgument> options;  // its own and, where it falls through, its parent's
    std::vector<SArgument> positionals;
    std::vector<std::string> subcommands;
};

// The choices of a fixed set show in the type as CLI11 prints it, "TEXT:{auto,tty}".
std::vector<std::string> ChoicesOf(const std::string& type) {
    const std::size_t open = type.find('{');
    const std::size_t close = type.find('}', open);
    std::vector<std::string> choices;
    if (open == std::string::npos || close == std::string::npos)
        return choices;
    // For "TEXT:{auto,tty}" the braces are at 5 and 14, so 8 characters from 6 on are taken:
    // "auto,tty". Without both braces the list stays empty, which Describe reads as no fixed set.
    std::stringstream list(type.substr(open + 1, close - open - 1));
    for (std::string choice; std::getline(list, choice, ',');)
        if (!choice.empty())
            choices.push_back(choice);
    return choices;
}

SArgument Describe(const CLI::Option& option, const SCompletionHints& hints) {
    SArgument argument;
    for (const std::string& name : option.get_lnames())
        argument.names.push_back("--" + name);
    for (const std::string& name : option.get_snames())
        argument.names.push_back("-" + name);
    argument.label = option.get_positional() ? option.get_name(true, false) : "value";
    argument.description = option.get_description();
    argument.takesValue = option.get_expected_max() > 0;  // a flag expects none
    argument.valueOptional = argument.takesValue && option.get_expected_min() == 0;
    argument.repeatable = argument.takesValue &&
                          (option.get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll ||
                           option.get_expected_max() > 1);
    // A hint is found by what get_name() gives: the first long name with its dashes, else the
    // first short one, else the positional's name. A hint wins over the type, so the checks below
    // are skipped.
    if (const auto hint = hints.values.find(option.get_name()); hint != hints.values.end()) {
        const SValueCompletion& value = hint->second;
        argument.choices = value.words;
        argument.listWords = value.listWords;
        argument.fileSuffix = value.fileSuffix;
        // The first that fits decides: serials, then list words, then a file suffix. A hint with
        // words alone ends as kChoices.
        argument.kind = value.serials               ? EValueKind::kSerials
                        : !value.listWords.empty()  ? EValueKind::kList
                        : !value.fileSuffix.empty() ? EValueKind::kWordsAndFiles
                                                    : EValueKind::kChoices;
        return argument;
    }
    const std::string type = option.get_type_name();
    argument.choices = ChoicesOf(type);
    // A fixed set wins over the type names. DIR is tested before FILE and PATH, so a type that
    // names a folder and a path offers folders only.
    if (!argument.choices.empty())
        argument.kind = EValueKind::kChoices;
    else if (type.find("DIR") != std::string::npos)
        argument.kind = EValueKind::kFolders;
    else if (type.find("FILE") != std::string::npos || type.find("PATH") != std::string::npos)
        argument.kind = EValueKind::kFiles;
    return argument;
}

// CLI11 leaves options and subcommands with an empty group out of --help, and completion follows
// that.
bool Hidden(const std::string& group) {
    return group.empty();
}

void Collect(CLI::App& app, const std::string& path, const std::vector<SArgument>& inherited,
             const SCompletionHints& hints, std::vector<SCommand>& commands) {
    SCommand command;
    command.path = path;
    command.name = app.get_name();
    command.description = app.get_description();
    for (const CLI::Option* option : app.get_options()) {
        if (Hidden(option->get_group()))
            continue;
        if (option->nonpositional())
            command.options.push_back(Describe(*option, hints));
        else if (option->get_positional())
            command.positionals.push_back(Describe(*option, hints));
    }
    // The parent's options, less those the command has of its own (its --help).
    if (app.get_fallthrough())
        for (const SArgument& option : inherited)
            if (std::none_of(command.options.begin(), command.options.end(),
                             [&option](const SArgument& own) { return own.names == option.names; }))
                command.options.push_back(option);
    const auto visible = [](CLI::App* sub) {
        return !sub->get_name().empty() && !Hidden(sub->get_group());
    };
    // With a filter get_subcommands looks through the defined subcommands; without one it gives
    // those parsed on the command line.
    std::vector<CLI::App*> subs = app.get_subcommands(visible);
    for (CLI::App* sub : subs)
        command.subcommands.push_back(sub->get_name());
    // Copied before command is moved into the list, and not referred to there, as the recursion
    // appends to that vector and may move its entries. It includes the inherited options, so they
    // can reach deeper levels as well.
    const std::vector<SArgument> passedOn = command.options;
    commands.push_back(std::move(command));
    for (CLI::App* sub : subs)
        Collect(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), passedOn,
                hints, commands);
}

std::vector<SCommand> Commands(CLI::App& app, const SCompletionHints& hints) {
    std::vector<SCommand> commands;
    Collect(app, "", {}, hints, commands);
    return commands;
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// Quoted for either shell: everything between single quotes is taken as it stands.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Gives a name both shells accept for a function: a character that is no letter or digit becomes
// an underscore, so "my-tool" gives "_my_tool".
std::string FunctionName(const std::string& program) {
    std::string name = "_";
    for (char c : program)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// How bash completes a value: "W choices...", "f" (files), "d" (folders), "F suffix words..."
// (the words, and the files of that ending), "L words... - list words..." (a word alone or a
// comma list), "s" (the bridges' serials) or "n" (nothing).
std::string BashValue(const SArgument& argument) {
    // The script splits this text at spaces again, so a choice with a space in it would fall apart
    // into two.
    switch (argument.kind) {
        case EValueKind::kChoices:
            return "W " + Join(argument.choices);
        case EValueKind::kWordsAndFiles:
            // The suffix must not be empty here, or the script would take the first word for it;
            // Describe gives this kind only with a suffix.
            return "F " + argument.fileSuffix + " " + Join(argument.choices);
        case EValueKind::kList:
            // The lone dash parts the two groups: with "all" to stand alone and "x y" for the list
            // it gives "L all - x y".
            return "L " + Join(argument.choices) + " - " + Join(argument.listWords);
        case EValueKind::kSerials:
            return "s";
        case EValueKind::kFiles:
            return "f";
        case EValueKind::kFolders:
            return "d";
        case EValueKind::kFree:
            break;
    }
    return "n";
}
}  // namespace

std::string BashCompletion(CLI::App& app, const std::string& program,
                           const SCompletionHints& hints) {
    const std::vector<SCommand> commands = Commands(app, hints);
    const std::string f = FunctionName(program);
    std::ostringstream out;
    out << "# bash completion for " << program << ", made from its own option tree by \"" << program
        << " --completion bash\".\n\n";

    // Prints the subcommands of the command whose path it is given, and nothing for one without
    // any. The program itself has the empty path, written as ''.
    out << f << "_commands() {\n    case $1 in\n";
    for (const SCommand& command : commands)
        if (!command.subcommands.empty())
            out << "        " << Quoted(command.path) << ") echo "
                << Quoted(Join(command.subcommands)) << " ;;\n";
    out << "    esac\n}\n\n";

    out << f << "_options() {\n    case $1 in\n";
    for (const SCommand& command : commands) {
        std::vector<std::string> names;
        for (const SArgument& option : command.options)
            names.insert(names.end(), option.names.begin(), option.names.end());
        out << "        " << Quoted(command.path) << ") echo " << Quoted(Join(names)) << " ;;\n";
    }
    out << "    esac\n}\n\n";

    out << "# How an option takes its value (required or optional) and how to complete it: W and\n"
           "# its choices, f files, d folders, n nothing. Nothing for a flag.\n";
    out << f << "_value() {\n    case \"$1|$2\" in\n";
    for (const SCommand& command : commands)
        for (const SArgument& option : command.options) {
            // A flag gets no line, so the lookup prints nothing and the script does not take the
            // next word as its value.
            if (!option.takesValue)
                continue;
            // The key joins path and option, so --driver of the program itself is '|--driver'.
            // Quoting keeps the bar from parting two case patterns.
            for (const std::string& name : option.names)
                out << "        " << Quoted(command.path + "|" + name) << ") echo "
                    << Quoted((option.valueOptional ? "optional " : "required ") +
                              BashValue(option))
                    << " ;;\n";
        }
    out << "    esac\n}\n\n";

    out << f << "_positional() {\n    case \"$1|$2\" in\n";
    // Positionals are counted from 0, as in the script's own counter, which starts again at each
    // subcommand. Past the last one the default n applies.
    for (const SCommand& command : commands)
        for (std::size_t i = 0; i < command.positionals.size(); ++i)
            out << "        " << Quoted(command.path + "|" + std::to_string(i)) << ") echo "
                << Quoted(BashValue(command.positionals[i])) << " ;;\n";
    out << "        *) echo n ;;\n    esac\n}\n\n";

    // The options of the line that the serials command takes as well.
    out << f << "_passed() {\n    case $1 in\n";
    for (const std::string& name : hints.passedOptions)
        out << "        " << Quoted(name) << ") return 0 ;;\n";
    out << "    esac\n    return 1\n}\n\n";

    std::string serialsCommand;
    for (const std::string& word : hints.serialsCommand)
        serialsCommand += " " + Quoted(word);
    // Takes the word at the cursor, a letter from BashValue and its words, and appends to
    // COMPREPLY so the caller can combine several offers. In a comma list the whole word is
    // replaced: for "a,b" the prefix is "a,", only "b" is matched, and each offer gets the prefix
    // back; stand-alone words are offered only while there is no comma. For serials it runs the
    // program as typed with the array passed, a local of the calling function that bash makes
    // visible here, and keeps the first field of each line.
    out << f
        << "_complete_as() {\n"
           "    local cur=$1 how=$2\n"
           "    shift 2\n"
           "    case $how in\n"
           "        W) COMPREPLY+=($(compgen -W \"$*\" -- \"$cur\")) ;;\n"
           "        F)\n"
           "            local suffix=$1 file\n"
           "            shift\n"
           "            COMPREPLY+=($(compgen -W \"$*\" -- \"$cur\"))\n"
           "            compopt -o filenames 2>/dev/null\n"
           "            while IFS= read -r file; do\n"
           "                [[ -d $file || $file == *\"$suffix\" ]] && COMPREPLY+=(\"$file\")\n"
           "            done < <(compgen -f -- \"$cur\") ;;\n"
           "        L)\n"
           "            local -a alone=() list=()\n"
           "            while [[ $# -gt 0 && $1 != - ]]; do alone+=(\"$1\"); shift; done\n"
           "            shift\n"
           "            list=(\"$@\")\n"
           "            local prefix='' last=$cur word\n"
           "            if [[ $cur == *,* ]]; then\n"
           "                prefix=${cur%,*},\n"
           "                last=${cur##*,}\n"
           "            else\n"
           "                COMPREPLY+=($(compgen -W \"${alone[*]}\" -- \"$cur\"))\n"
           "            fi\n"
           "            for word in $(compgen -W \"${list[*]}\" -- \"$last\"); do\n"
           "                COMPREPLY+=(\"$prefix$word\")\n"
           "            done ;;\n"
           "        s)\n"
           "            local serials\n"
           "            serials=$(\"${COMP_WORDS[0]}\" \"${passed[@]}\""
        << serialsCommand
        << " 2>/dev/null </dev/null | cut -d' ' -f1)\n"
           "            COMPREPLY+=($(compgen -W \"$serials\" -- \"$cur\")) ;;\n"
           "        f) compopt -o filenames 2>/dev/null; COMPREPLY+=($(compgen -f -- \"$cur\")) "
           ";;\n"
           "        d) compopt -o filenames 2>/dev/null; COMPREPLY+=($(compgen -d -- \"$cur\")) "
           ";;\n"
           "    esac\n"
           "}\n\n";

    // Goes through the words before the cursor to learn the command path, the count of positionals
    // and whether a value is due. Bash by default splits at =, so "--x=v" comes as three words,
    // and a lone = marks the next word as a required value. A word counts as an optional value
    // only if it is neither an option nor a subcommand. Options named in _passed are gathered on
    // the way: for "--x=v", passed first gets "--x", and then "=v" is added to that entry. A
    // required value at the cursor is completed on its own.
    out << f << "() {\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        << "    local command='' pending='' option='' passing='' word i\n"
        << "    local -i positionals=0\n"
        << "    local -a passed=()\n"
        << "    # Which command the words name, and whether the last one waits for its value.\n"
        << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        << "        word=${COMP_WORDS[i]}\n"
        << "        if [[ $word == = ]]; then\n"
        << "            pending=required\n"
        << "            continue\n"
        << "        fi\n"
        << "        if [[ -n $pending ]]; then\n"
        << "            local was=$pending\n"
        << "            pending=''\n"
        << "            # An optional value is no option and no command.\n"
        << "            if [[ $was == required ]] || [[ $word != -* && \" $(" << f
        << "_commands \"$command\") \" != *\" $word \"* ]]; then\n"
        << "                if [[ -n $passing && ${COMP_WORDS[i-1]} == = ]]; then\n"
        << "                    passed[-1]+==$word\n"
        << "                elif [[ -n $passing ]]; then\n"
        << "                    passed+=(\"$word\")\n"
        << "                fi\n"
        << "                passing=''\n"
        << "                continue\n"
        << "            fi\n"
        << "        fi\n"
        << "        passing=''\n"
        << "        if [[ $word == -* ]]; then\n"
        << "            if " << f << "_passed \"${word%%=*}\"; then\n"
        << "                passed+=(\"$word\")\n"
        << "                [[ $word != *=* ]] && passing=1\n"
        << "            fi\n"
        << "            [[ $word == *=* ]] && continue\n"
        << "            read -r pending _ <<<\"$(" << f << "_value \"$command\" \"$word\")\"\n"
        << "        elif [[ \" $(" << f << "_commands \"$command\") \" == *\" $word \"* ]]; then\n"
        << "            command=${command:+$command }$word\n"
        << "            positionals=0\n"
        << "        else\n"
        << "            positionals+=1\n"
        << "        fi\n"
        << "    done\n"
        << "    COMPREPLY=()\n"
        << "    if [[ $cur == = ]]; then\n"
        << "        option=$prev\n"
        << "        cur=''\n"
        << "    elif [[ -n $pending ]]; then\n"
        << "        option=$prev\n"
        << "        [[ $prev == = ]] && option=${COMP_WORDS[COMP_CWORD-2]}\n"
        << "    fi\n"
        << "    if [[ -n $option ]]; then\n"
        << "        local mode how rest\n"
        << "        read -r mode how rest <<<\"$(" << f << "_value \"$command\" \"$option\")\"\n"
        << "        if [[ $mode == required ]]; then\n"
        << "            " << f << "_complete_as \"$cur\" \"$how\" $rest\n"
        << "            return 0\n"
        << "        fi\n"
        << "        # An optional value, or the command that may follow in its place.\n"
        << "        if [[ $mode == optional && $cur != -* ]]; then\n"
        << "            " << f << "_complete_as \"$cur\" \"$how\" $rest\n"
        << "            COMPREPLY+=($(compgen -W \"$(" << f
        << "_commands \"$command\")\" -- \"$cur\"))\n"
        << "            return 0\n"
        << "        fi\n"
        << "    fi\n"
        << "    if [[ $cur == -* ]]; then\n"
        << "        COMPREPLY+=($(compgen -W \"$(" << f
        << "_options \"$command\")\" -- \"$cur\"))\n"
        << "        return 0\n"
        << "    fi\n"
        << "    COMPREPLY+=($(compgen -W \"$(" << f << "_commands \"$command\")\" -- \"$cur\"))\n"
        << "    " << f << "_complete_as \"$cur\" $(" << f
        << "_positional \"$command\" \"$positionals\")\n"
        << "    return 0\n"
        << "}\n"
        << "complete -F " << f << " " << program << "\n";
    return out.str();
}

namespace {
// Inside the brackets of a zsh description.
std::string ZshDescription(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // Brackets enclose the description and colons part the fields of an _arguments entry, so
        // both need a backslash, as does the backslash itself: "a:b" becomes "a\:b". The labels go
        // through here as well.
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The function of one command: _quantar, _quantar_dmx, _quantar_a_b.
std::string ZshFunction(const std::string& program, const std::string& path) {
    std::string name = FunctionName(program);
    if (!path.empty())
        name += FunctionName(path);
    return name;
}

std::string ZshAction(const SArgument& argument, const std::string& program,
                      const SCompletionHints& hints) {
    switch (argument.kind) {
        case EValueKind::kChoices:
            return "(" + Join(argument.choices) + ")";
        case EValueKind::kWordsAndFiles:
            return "{compadd -- " + Join(argument.choices) + "; _files -g '*" +
                   argument.fileSuffix + "'}";
        case EValueKind::kList:
            return "{_values -s , value " + Join(argument.choices) + " " +
                   Join(argument.listWords) + "}";
        case EValueKind::kSerials:
            // The f flag splits the output into lines, and the last expansion cuts each at its
            // first space, leaving the serial.
            return "{local -a serials; serials=(${(f)\"$(_call_program serials " + program + " " +
                   Join(hints.serialsCommand) + " 2>/dev/null)\"}); compadd -- ${serials%% *}}";
        case EValueKind::kFiles:
            return "_files";
        case EValueKind::kFolders:
            return "_files -/";
        case EValueKind::kFree:
            break;
    }
    // A single space tells _arguments that a value is due but that there is nothing to offer for
    // it.
    return " ";
}

std::string ZshOptionArguments(const SArgument& option, const std::string& program,
                               const SCompletionHints& hints) {
    std::string lines;
    for (const std::string& name : option.names) {
        std::string entry = option.repeatable ? "*" : "";
        entry += name;
        // With = zsh takes a long option's value after an equals sign or as the next word; with +
        // a short option's value may follow directly or as the next word.
        if (option.takesValue)
            entry += name.rfind("--", 0) == 0 ? "=" : "+";
        entry += "[" + ZshDescription(option.description) + "]";
        // A double colon marks the value as optional. A required value of --x with choices a and b
        // gives "--x=[...]:value:(a b)".
        if (option.takesValue)
            entry += (option.valueOptional ? "::" : ":") + ZshDescription(option.label) + ":" +
                     ZshAction(option, program, hints);
        // The trailing backslash carries the _arguments call on to the next line, so whatever is
        // written last must close it, as both branches of ZshCompletion do.
        lines += "        " + Quoted(entry) + " \\\n";
    }
    return lines;
}
}  // namespace

std::string ZshCompletion(CLI::App& app, const std::string& program,
                          const SCompletionHints& hints) {
    const std::vector<SCommand> commands = Commands(app, hints);
    const std::string f = FunctionName(program);
    std::ostringstream out;
    out << "#compdef " << program << "\n# zsh completion for " << program
        << ", made from its own option tree by \"" << program << " --completion zsh\".\n\n";
    // One function per command; a command with commands below it hands their words on.
    for (const SCommand& command : commands) {
        const std::string name = ZshFunction(program, command.path);
        // These locals are for _arguments: -C lets it change curcontext, and state receives the
        // name of an action written with ->. -s allows single-letter options to be joined in one
        // word.
        out << name << "() {\n    local curcontext=$curcontext state line\n"
            << "    typeset -A opt_args\n    _arguments -C -s \\\n";
        for (const SArgument& option : command.options)
            out << ZshOptionArguments(option, program, hints);
        for (std::size_t i = 0; i < command.positionals.size(); ++i) {
            const SArgument& positional = command.positionals[i];
            out << "        "
                << Quoted(std::to_string(i + 1) + ":" + ZshDescription(positional.label) + ":" +
                          ZshAction(positional, program, hints))
                << " \\\n";
        }
        if (command.subcommands.empty()) {
            out << "        && return 0\n}\n\n";
            continue;
        }
        // The first word goes to state command, the rest to state arguments. The double colon
        // after the star cuts $words down to the words from the subcommand on, so $words[1] names
        // it and its function sees a command line of its own.
        out << "        ': :->command' '*:: :->arguments' && return 0\n"
            << "    case $state in\n"
            << "        command)\n"
            << "            local -a commands=(\n";
        // The description is kept in the subcommand's own entry, which is looked up by path: below
        // "a" the command "b" is "a b". Comparing names alone would mix up equal names under
        // different parents.
        for (const SCommand& sub : commands)
            if (sub.path == (command.path.empty() ? sub.name : command.path + " " + sub.name))
                out << "                " << Quoted(sub.name + ":" + sub.description) << "\n";
        out << "            )\n"
            << "            _describe -t commands command commands ;;\n"
            << "        arguments)\n"
            << "            curcontext=${curcontext%:*:*}:" << program << "-$words[1]:\n"
            << "            case $words[1] in\n";
        for (const std::string& sub : command.subcommands)
            out << "                " << Quoted(sub) << ") "
                << ZshFunction(program, command.path.empty() ? sub : command.path + " " + sub)
                << " ;;\n";
        out << "            esac ;;\n    esac\n}\n\n";
    }
    // When zsh autoloads the file for the first completion, running it only defines the functions,
    // so the last line has to call the program's own one.
    out << f << " \"$@\"\n";
    return out.str();
}

void AddCompletionOption(CLI::App& app, const std::string& program, SCompletionHints hints) {
    // The script is made when the line is parsed, so options added to app after this call are in
    // it too. app is held by reference and must live until then; program and hints are copies.
    app.add_option_function<std::string>(
           "--completion",
           [&app, program, hints](const std::string& shell) {
               // The check below admits bash and zsh only, so anything but zsh is bash. The flush
               // puts the script out before the throw.
               std::cout << (shell == "zsh" ? ZshCompletion(app, program, hints)
                                            : BashCompletion(app, program, hints))
                         << std::flush;
               // Ends the parse the way --help does; App::exit of CLI11 turns CLI::Success into
               // status 0.
               throw CLI::Success();
           },
           "Print the shell's completion script and exit")
        ->check(CLI::IsMember({"bash", "zsh"}))
        ->group("");
}
