#pragma once
// The program's help texts as a user sees them, written out once for every test that
// pins them: the parser's own tests build the same switches in-process, the end-to-end
// tests run the program.

#include <string>

namespace ondrel::testing {

/// The first line of both helps.
inline const std::string kSwitchesHeading = "Switches: (prefixes can be '/', '-' or '--')\n";

/// The end of the detailed help.
inline const std::string kSwitchTypes = R"(Switch types:
  flag (default):
    Set s to true: /s /s+ /s:true
    Set s to false: /s- /s:false
    Default value: false (unless otherwise noted)

  text:
    Set s to "Hello": /s:Hello
    Default value: "" (unless otherwise noted)
    Case-sensitive unless otherwise noted.

  num:
    Set s to 3: /s:3
    Default value: 0 (unless otherwise noted)
  
  If "[]" appears at the end of the type,
  this means multiple values are accepted.
  Example:
    /s:<text[]>: /s:file1 /s:file2 /s:anotherfile
  
  Switchless: This means the "/s:" portion can be omitted
  Example:
    /s:true -> true
    /s:Hello -> Hello
    /s:12 -> 12
)";

/// /help once the command line was parsed (the defaults known).
inline const std::string kProgramSummary =
    kSwitchesHeading +
    "Switchless arg: i (Input filename)\n"
    "\n"
    "Basic: \n"
    "  /help           Displays a help summary and exits\n"
    "  /morehelp       Displays a detailed help message and exits\n"
    "  /si             Get input from stdin\n"
    "  /so             Send output to stdout\n"
    "  /i:<text>       Input filename (Switch name can be omitted)\n"
    "  /o:<text>       Output filename\n"
    "  /d:<text[]>     Define identifier\n";

/// /morehelp once the command line was parsed.
inline const std::string kProgramDetailed =
    kSwitchesHeading +
    "\n/help (flag), Optional, Basic, Default: false\nDisplays a help summary and exits\n"
    "\n/morehelp (flag), Optional, Basic, Default: false\n"
    "Displays a detailed help message and exits\n"
    "\n/si (flag), Optional, Basic, Default: false\nGet input from stdin\n"
    "\n/so (flag), Optional, Basic, Default: false\nSend output to stdout\n"
    "\n/i (text), Optional, Switchless, Basic, Default: \"\"\nInput filename\n"
    "\n/o (text), Optional, Basic, Default: \"\"\nOutput filename\n"
    "\n/d (text[]), Optional, Basic, Default: []\nDefine identifier\n"
    "\n" +
    kSwitchTypes;

}  // namespace ondrel::testing
