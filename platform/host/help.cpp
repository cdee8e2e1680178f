/*
 * Builds the whole help text as one string from the option table, so that an option added there
 * shows up here without a change. HelpText sets each option's name and value on the left and
 * passes its description to AppendWrapped, which breaks it into lines. The adapter and start mode
 * descriptions are extended with lists made from the machine's own tables. The exit codes come
 * last, from a table of their own, in a narrower layout.
 */
#include "platform/host/help.h"

#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/option_table.h"

namespace host {
namespace {

// --help's layout: the option and its value from column 2, the text from column 28,
// wrapped before column 80.
constexpr std::size_t kTextColumn = 28;
constexpr std::size_t kLineWidth = 79;

// Appends the paragraph wrapped, its first line going on from `column` on the current line,
// the others from `indent`.
void AppendWrapped(std::string& out, std::string_view paragraph, std::size_t column,
                   std::size_t indent = kTextColumn) {
  // Counts the characters on the current line. The caller must already have written that many: the
  // indent is put out here only for the lines after the first.
  std::size_t at = column;
  bool lineEmpty = true;
  while (!paragraph.empty()) {
    const auto space = paragraph.find(' ');
    const std::string_view word = paragraph.substr(0, space);
    paragraph.remove_prefix(space == std::string_view::npos ? paragraph.size() : space + 1);
    // The 1 is the space before the word. At 70, a word of 8 makes 79 and stays; one of 9 makes 80
    // and goes to the next line. The first word of a line is not tested, so one too long for any
    // line runs over the edge instead of leaving empty lines.
    if (!lineEmpty && at + 1 + word.size() > kLineWidth) {
      out += '\n';
      out.append(indent, ' ');
      at = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++at;
    }
    out += word;
    at += word.size();
    lineEmpty = false;
  }
  out += '\n';
}

// Pads but never cuts: text as long as the width or longer comes back whole, with no space after
// it.
std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

// Under --adapter: each adapter with its graphics and start-up text modes.
std::string AdapterLines() {
  const std::string indent(kTextColumn + 2, ' ');
  // Names start at column 30, graphics modes at 40 and text modes at 50. A name or a list of
  // graphics modes with ten characters or more would touch or push the next column.
  std::string lines = indent + Padded("", 10) + Padded("graphics", 10) + "text\n";
  for (const auto& facts : pc::kAdapters) {
    const auto graphics = GraphicsModeNames(facts.graphicsModes);
    lines += indent + Padded(facts.name, 10) +
             Padded(graphics.empty() ? "-" : Joined(graphics, " "), 10) +
             Joined(TextModeNames(facts.textModes), " ") + "\n";
  }
  std::vector<std::string> sizes;
  for (const auto& mode : pc::kGraphicsModes) {
    const auto shape = pc::DescribeMode(mode.bios);
    sizes.push_back(std::string(mode.name) + " is " + std::to_string(shape.width) + "x" +
                    std::to_string(shape.height));
  }
  // The views point into the strings of sizes, which must therefore be complete by now and outlive
  // them.
  std::vector<std::string_view> views(sizes.begin(), sizes.end());
  lines.append(kTextColumn, ' ');
  AppendWrapped(lines, Listed(views, " and ") + ", in 16 colours", kTextColumn);
  return lines;
}

// After --start-mode's text: each start mode with its size.
std::string StartModeList() {
  std::vector<std::string> modes;
  for (const auto& name : pc::kTextModes) {
    const auto mode = pc::DescribeMode(name.bios, name.rows);
    modes.push_back(std::string(name.name) + " " + std::to_string(mode.columns) + "x" +
                    std::to_string(mode.rows) + (mode.monochrome ? " monochrome" : ""));
  }
  std::vector<std::string_view> monochrome;
  for (const auto& facts : pc::kAdapters) {
    if (facts.monochrome) monochrome.push_back(facts.name);
  }
  const std::vector<std::string_view> views(modes.begin(), modes.end());
  // The leading space parts the list from the help text it is appended to. 07h and 03h are fixed
  // words here; only the adapters' names come from the table.
  return " " + Listed(views, ", ") + " (default 07h on " + Listed(monochrome, " and ") +
         ", else 03h)";
}

}  // namespace

std::string HelpText() {
  std::string text = R"(usage: mazewalk [options]

Grows an animated maze on a virtual PC until a key is pressed, then gives the
screen back as it was. With no options it runs as on the PC, in this terminal.
)";
  for (const OptionRow& row : kOptions) {
    if (!row.heading.empty()) text += "\n" + std::string(row.heading) + "\n";
    std::string left = "  ";
    if (!row.shortName.empty()) left += std::string(row.shortName) + ", ";
    left += row.name;
    if (row.takes == Takes::Value || row.takes == Takes::MaybeValue) {
      left += " " + std::string(row.value);
    }
    if (row.takes == Takes::Choice) left += " " + Joined(ChoiceNames(row.id), "|");
    // A long option and value have the text on the next line.
    left = left.size() + 2 <= kTextColumn ? Padded(left, kTextColumn)
                                          : left + "\n" + std::string(kTextColumn, ' ');
    // The text now stands at column 28 either way. A left side of 26 characters is padded by two;
    // one of 27 would leave a single space, so it gets a line of its own.
    text += left;
    std::string help(row.help);
    // Added before the wrapping, so that the list runs on as part of the same paragraph. The
    // adapters' table below is added after it, because wrapping would break up its columns.
    if (row.id == OptionId::StartMode) help += StartModeList();
    AppendWrapped(text, help, kTextColumn);
    if (row.id == OptionId::Adapter) text += AdapterLines();
  }
  // A lone -- is no option of the table: the parser stops there.
  text += Padded("  --", kTextColumn);
  AppendWrapped(text, "the end of the options; nothing may follow it", kTextColumn);
  // The same list, in the same words, as the README's and the manual page's.
  constexpr std::pair<std::string_view, std::string_view> kExitCodes[] = {
      {"0", "a normal end: a key, or the end of redirected standard input."},
      {"1",
       "after the program's error report, a DOS version too old, or an output that failed (the "
       "trace, a capture, the recording, standard output), reported after the run."},
      {"2",
       "a bad command line, an output that cannot be made, or a display that cannot be had (no "
       "terminal, no window system, a window id that is no window), each reported in one line "
       "before the run starts."},
      {"128+N",
       "signal N ended the run: once it has cleaned up, the process ends of that signal, so that "
       "a shell shows 128+N (129 SIGHUP, 130 SIGINT, 131 SIGQUIT, 143 SIGTERM); the window's "
       "close button, or a window given by id going away, ends it with exit status 143."},
  };
  // The longest code, 128+N, takes 7 characters with its two leading spaces, which leaves two
  // before the words. The same column serves as the indent, so that wrapped lines stay under the
  // words.
  constexpr std::size_t kCodeColumn = 9;
  text += "\nExit status:\n";
  for (const auto& [code, words] : kExitCodes) {
    text += Padded("  " + std::string(code), kCodeColumn);
    AppendWrapped(text, words, kCodeColumn, kCodeColumn);
  }
  return text;
}

}  // namespace host
