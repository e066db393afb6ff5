// The two help texts of CmdLineParser, generated from the switch definitions so that they
// cannot drift from what the parser accepts.

#include <algorithm>

#include "zorvik/cmdlineparser.h"
#include "zorvik/format.h"

namespace zorvik {

const char kSwitchTypesMsg[] =
    "Switch types:\n"
    "  flag (default):\n"
    "    Set s to true: /s /s+ /s:true\n"
    "    Set s to false: /s- /s:false\n"
    "    Default value: false (unless otherwise noted)\n"
    "\n"
    "  text:\n"
    "    Set s to \"Hello\": /s:Hello\n"
    "    Default value: \"\" (unless otherwise noted)\n"
    "    Case-sensitive unless otherwise noted.\n"
    "\n"
    "  num:\n"
    "    Set s to 3: /s:3\n"
    "    Default value: 0 (unless otherwise noted)\n"
    "  \n"
    "  If \"[]\" appears at the end of the type,\n"
    "  this means multiple values are accepted.\n"
    "  Example:\n"
    "    /s:<text[]>: /s:file1 /s:file2 /s:anotherfile\n"
    "  \n"
    "  Switchless: This means the \"/s:\" portion can be omitted\n"
    "  Example:\n"
    "    /s:true -> true\n"
    "    /s:Hello -> Hello\n"
    "    /s:12 -> 12\n";

namespace {

constexpr const char* kUsageHeading = "Switches: (prefixes can be '/', '-' or '--')\n";

// The summary shows only defaults worth reading: a number always, a flag when true, a text
// when not empty; never a list.
std::string summaryDefault(const RefBoxBase* box) {
  if (!box) return "";
  if (auto number = boxCast<int32_t>(*box)) return toText(number->get());
  if (auto flag = boxCast<bool>(*box)) return flag->get() ? "true" : "";
  if (auto text = boxCast<std::string>(*box))
    return text->get().empty() ? "" : format("\"{}\"", text->get());
  return "";
}

// The detailed help writes every default, a text quoted even when empty.
std::string detailedDefault(const RefBoxBase& box) {
  switch (box.kind()) {
    case BoxKind::Number: return toText(boxCast<int32_t>(box)->get());
    case BoxKind::NumberList: return toText(boxCast<std::vector<int32_t>>(box)->get());
    case BoxKind::Flag: return toText(boxCast<bool>(box)->get());
    case BoxKind::FlagList: return toText(boxCast<std::vector<bool>>(box)->get());
    case BoxKind::Text: return format("\"{}\"", boxCast<std::string>(box)->get());
    case BoxKind::TextList: return toText(boxCast<std::vector<std::string>>(box)->get());
  }
  return "";
}

// "/name" and, with an altName, ", /altName", each followed by `valuePart`.
std::string switchNames(const Arg& arg, const std::string& valuePart) {
  std::string names = "/" + arg.name() + valuePart;
  if (!arg.altName.empty()) names += ", /" + arg.altName + valuePart;
  return names;
}

std::string padRight(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string withHeading(const char* heading, const std::string& group) {
  return group.empty() ? group : heading + group;
}

}  // namespace

std::string CmdLineParser::getUsage(int32_t nameColumnWidth) const {
  const auto width = static_cast<size_t>(std::max<int32_t>(nameColumnWidth, 0));
  std::string result = kUsageHeading;
  if (switchlessArgExists_) {
    const Arg& switchless = *args_[static_cast<size_t>(switchlessArgIndex_)];
    result += format("Switchless arg: {} ({})\n", switchless.name(), switchless.desc());
  }
  std::string basic, advanced;
  for (const auto& arg : args_) {
    std::string defaultText = summaryDefault(arg->defaultValue());
    std::string defaultPart = defaultText.empty() ? "" : format(" (default: {})", defaultText);
    // A flag is typed bare, so its line shows no ":<flag>"; a flag without a recorded
    // default (required, or before the parse) is shown like the other kinds.
    const RefBoxBase* recorded = arg->defaultValue();
    bool bareFlag = recorded && recorded->kind() == BoxKind::Flag;
    std::string valuePart = bareFlag ? "" : format(":<{}>", getArgTypeName(*arg));
    std::string line =
        format("  {}{}{}{}{}\n", padRight(switchNames(*arg, valuePart) + " ", width),
               arg->isRequired() ? "(Required) " : "", arg->desc(),
               arg->isSwitchless() ? " (Switch name can be omitted)" : "", defaultPart);
    (arg->isAdvanced() ? advanced : basic) += line;
  }
  return result + withHeading("\nBasic: \n", basic) + withHeading("\nAdvanced: \n", advanced);
}

std::string CmdLineParser::getDetailedUsage() const {
  std::string basic, advanced;
  for (const auto& arg : args_) {
    std::string defaultPart;
    if (!arg->isRequired()) {
      defaultPart = ", Default: ";
      if (const RefBoxBase* recorded = arg->defaultValue())
        defaultPart += detailedDefault(*recorded);
    }
    std::string entry = format(
        "\n{} ({}), {}{}{}{}{}\n{}\n", switchNames(*arg, ""), getArgTypeName(*arg),
        arg->isRequired() ? "Required" : "Optional", arg->isSwitchless() ? ", Switchless" : "",
        arg->toLower() ? ", Case-Insensitive" : "", arg->isAdvanced() ? ", Advanced" : ", Basic",
        defaultPart, arg->desc());
    (arg->isAdvanced() ? advanced : basic) += entry;
  }
  return kUsageHeading + basic + advanced + "\n" + switchTypesMsg;
}

}  // namespace zorvik
