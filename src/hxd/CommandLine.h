// The program's settings from its command line, read by name ("--name value"):
//   --documents DIR  the document folder (saves, settings, presets); by default the user's data
//                    folder for this game ($XDG_DATA_HOME/qornval or ~/.local/share/qornval)
//   --resources DIR  the game's resource folder (hxd/ResourceFolder.h: by default found from the
//                    program's location)
//   --frames N       end the program after N frames (tests and CI)
//   --screenshot FILE.png  write the last frame drawn as a PNG when the program ends (every
//                    drawing tool takes it: h3d::impl::FrameCapture)
//   --window WxH     a normal window of that size instead of the full screen
//   --verbose, --dev switches without a value: a verbose console; developer mode
//   --chapter STEP, --level NAME[:PERIOD]  where a new game starts (the game reads them)
//   --device ID, --screen WxH, --signin ok|fail|never, --version V, --build B, --cloud DIR,
//   --gameservice DIR, --account on|off, --landscape-left on|off, --silence-audio on|off
//                    settings of the local platform services
//   --help           the list of options
// The resource folder is the working directory (the game enters it at start: hxd/ResourceFolder.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hxd::CommandLine {

// Reads the options; an unknown option or a bad value raises an error naming it.
void parse(const std::vector<std::string>& args);
// Whether --help was given.
bool helpAsked();
// The one usage line, and the usage line followed by one line per option (--help).
std::string usage(const std::string& program);
std::string help(const std::string& program);
// The document folder without a trailing "/", created when missing; empty when there is none.
// Reads the program's arguments on first use when parse was not called.
std::string documentFolder();
// Makes the values of the path options (--documents, --screenshot, ...) that are relative absolute
// against `from`, so that they keep their meaning once the working directory changes; the same
// for those of the environment (environmentName).
void anchorPaths(const std::string& from);
// The environment variable that gives an option's value when the command line does not:
// "QV_" and the name in capitals, "-" as "_" (--landscape-left: QV_LANDSCAPE_LEFT).
std::string environmentName(const std::string& option);
// Replaces the document folder (tests).
void setDocumentFolder(const std::string& dir);
// The frame limit, -1 when none was given.
int frameLimit();
// The value given to an option ("--name value"), if any ("" for a switch).
std::optional<std::string> option(const std::string& name);
// Whether a switch ("--verbose") or an option was given.
bool flag(const std::string& name);

}  // namespace hxd::CommandLine
