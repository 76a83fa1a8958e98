// PlatformLocaleRules() against real glibc locales. The locales are compiled
// from the sources of Debian's `locales` package into a temporary folder that
// LOCPATH points at, so the test needs no locale installed on the machine.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "folharo/LocaleRules.hpp"

// Builds a few locales with localedef, points LOCPATH at them and compares what
// PlatformLocaleRules() returns with a table of environment settings and expected rules. The
// folder has to exist and the locales have to be built before the first case, and the folder must
// outlive the last one. Each case sets its variables through a ScopedEnvironment, which puts the
// old values back before the next case starts. The environment belongs to the whole process, so no
// other thread may read or change it meanwhile. environ is declared here to hand that same
// environment to the localedef children.
extern char** environ;

// glibc's newlocale() leaks its copy of LOCPATH on every call it makes while
// LOCPATH is set (string/argz-addsep.c). Only this test sets LOCPATH. The
// pattern matches both names glibc builds give the function, argz_add_sep and
// __argz_add_sep.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

namespace folharo {
namespace {

namespace fs = std::filesystem;

// Used only to decide whether the test can run. localedef is given bare names such as de_DE and
// searches for the sources itself.
const fs::path kLocaleSources = "/usr/share/i18n/locales";

// The path stays empty when mkdtemp fails. The test checks for that, and the destructor then
// removes nothing.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    // mkdtemp overwrites the six X in place, so it needs a writable buffer and not a literal.
    std::string pattern = (fs::temp_directory_path() / "folharo-locales-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    // The overload with an error_code reports failures without throwing a filesystem error out of
    // the destructor.
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets the locale variables for one scope and puts the old values back.
class ScopedEnvironment {
 public:
  // The old value is copied into a string before Set runs, because setenv may invalidate the
  // pointer from getenv. A missing value is saved as nullopt, which is not the same as an empty
  // one.
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::optional<std::string>>>& settings) {
    for (const auto& [name, value] : settings) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      Set(name, value);
    }
  }
  ~ScopedEnvironment() {
    // Going backwards matters if a name is listed twice: its first saved value, the original one,
    // is then restored last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Set(it->first, it->second);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct LocaleToBuild {
  const char* source;
  const char* charmap;
  const char* folder;  // glibc looks locales up under their normalized codeset
};

const std::vector<LocaleToBuild> kLocales = {
    {"de_DE", "UTF-8", "de_DE.utf8"},
    {"en_US", "UTF-8", "en_US.utf8"},
    {"sv_SE", "UTF-8", "sv_SE.utf8"},
    {"ja_JP", "EUC-JP", "ja_JP.eucjp"},  // answers nl_langinfo in EUC-JP, not UTF-8
};

// Runs localedef for every locale at once and waits for all of them.
bool BuildLocales(const fs::path& folder) {
  // The redirections take effect in the children only, so the test's own output stays visible.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<pid_t> children;
  for (const LocaleToBuild& locale : kLocales) {
    // argv wants writable char pointers, which the const char* fields cannot give. The strings
    // have to live until posix_spawnp returns.
    std::string source = locale.source;
    std::string charmap = locale.charmap;
    std::string output = (folder / locale.folder).string();
    std::string program = "localedef";
    std::string input_flag = "-i";
    std::string charmap_flag = "-f";
    // Runs, for example, localedef -i de_DE -f UTF-8 with <folder>/de_DE.utf8 as output. The slash
    // in the output path makes localedef write a folder there instead of adding to the system's
    // locale archive.
    char* argv[] = {program.data(), input_flag.data(), source.data(), charmap_flag.data(), charmap.data(),
                    output.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp returns the error number itself. A child that did not start is not waited for;
    // its missing files are noticed below.
    if (posix_spawnp(&child, "localedef", &quiet, nullptr, argv, environ) == 0) children.push_back(child);
  }
  posix_spawn_file_actions_destroy(&quiet);
  for (const pid_t child : children) {
    int status = 0;
    // The exit status does not decide anything, because localedef can return 1 for mere warnings
    // after it has written the locale.
    waitpid(child, &status, 0);
  }
  for (const LocaleToBuild& locale : kLocales) {
    if (!fs::exists(folder / locale.folder / "LC_NUMERIC") || !fs::exists(folder / locale.folder / "LC_TIME")) {
      return false;
    }
  }
  return true;
}

using Variables = std::vector<std::pair<std::string, std::optional<std::string>>>;

// nullopt unsets a variable, while an empty string sets it to nothing; the table has a case that
// relies on the difference.
struct EnvironmentCase {
  const char* name;
  std::optional<std::string> lc_all;
  std::optional<std::string> lc_numeric;
  std::optional<std::string> lc_time;
  std::optional<std::string> lang;
  LocaleRules expected;
};

const LocaleRules kDefaults;
const LocaleRules kGerman{",", ".", DateOrder::DayMonthYear, "."};
const LocaleRules kUnitedStates{".", ",", DateOrder::MonthDayYear, "/"};
// U+202F, the narrow no-break space, is the bytes E2 80 AF in UTF-8.
const LocaleRules kSwedish{",", "\u202F", DateOrder::YearMonthDay, "-"};
// The separator is the character that follows the year in the Japanese date. The locale answers in
// EUC-JP, so a match proves the conversion to UTF-8.
const LocaleRules kJapanese{".", ",", DateOrder::YearMonthDay, "\u5E74"};

TEST(PosixLocaleRules, ReadsTheLocaleTheEnvironmentNames) {
  if (!fs::exists(kLocaleSources / "de_DE")) {
    GTEST_SKIP() << "no locale sources in " << kLocaleSources << ": install the Debian package `locales`";
  }
  const TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  ASSERT_TRUE(BuildLocales(folder.path())) << "localedef failed to build the test locales";

  const std::nullopt_t unset = std::nullopt;
  // LC_ALL wins over LC_NUMERIC and LC_TIME, and these win over LANG. With an empty LC_ALL, German
  // LC_NUMERIC gives "," and ".", United States LC_TIME gives month first and "/", and the Swedish
  // LANG is not used.
  const std::vector<EnvironmentCase> cases = {
      {"nothing set", unset, unset, unset, unset, kDefaults},
      {"LANG German", unset, unset, unset, "de_DE.UTF-8", kGerman},
      {"LANG German, normalized codeset", unset, unset, unset, "de_DE.utf8", kGerman},
      {"LANG United States", unset, unset, unset, "en_US.UTF-8", kUnitedStates},
      {"LANG Swedish", unset, unset, unset, "sv_SE.UTF-8", kSwedish},
      {"LANG Japanese in EUC-JP", unset, unset, unset, "ja_JP.EUC-JP", kJapanese},
      {"LC_ALL over everything", "de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "en_US.UTF-8", kGerman},
      {"empty LC_ALL counts as unset", "", "de_DE.UTF-8", "en_US.UTF-8", "sv_SE.UTF-8",
       {",", ".", DateOrder::MonthDayYear, "/"}},
      {"LC_NUMERIC for separators, LANG for the date", unset, "en_US.UTF-8", unset, "de_DE.UTF-8",
       {".", ",", DateOrder::DayMonthYear, "."}},
      {"LC_TIME for the date, LANG for separators", unset, unset, "sv_SE.UTF-8", "en_US.UTF-8",
       {".", ",", DateOrder::YearMonthDay, "-"}},
      {"LC_ALL C over LANG", "C", unset, unset, "de_DE.UTF-8", kDefaults},
      {"LANG C", unset, unset, unset, "C", kDefaults},
      {"LANG POSIX", unset, unset, unset, "POSIX", kDefaults},
      {"LANG C.UTF-8", unset, unset, unset, "C.UTF-8", kDefaults},
      {"LC_NUMERIC C, LC_TIME German", unset, "C", "de_DE.UTF-8", unset, {".", ",", DateOrder::DayMonthYear, "."}},
      {"unknown locale", unset, unset, unset, "xx_YY.UTF-8", kDefaults},
      {"unknown LC_ALL does not fall back to LANG", "xx_YY.UTF-8", unset, unset, "de_DE.UTF-8", kDefaults},
  };
  // Copied into a string, since a later setlocale call may overwrite the storage behind the
  // returned pointer.
  const std::string global_locale_before = std::setlocale(LC_ALL, nullptr);
  for (const EnvironmentCase& c : cases) {
    const ScopedEnvironment environment(Variables{{"LOCPATH", folder.path().string()},
                                                  {"LC_ALL", c.lc_all},
                                                  {"LC_NUMERIC", c.lc_numeric},
                                                  {"LC_TIME", c.lc_time},
                                                  {"LANG", c.lang}});
    const LocaleRules rules = PlatformLocaleRules();
    EXPECT_EQ(rules.decimal_separator, c.expected.decimal_separator) << c.name;
    EXPECT_EQ(rules.thousands_separator, c.expected.thousands_separator) << c.name;
    EXPECT_EQ(rules.date_order, c.expected.date_order) << c.name;
    EXPECT_EQ(rules.date_separator, c.expected.date_separator) << c.name;
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), global_locale_before) << "the process locale must stay untouched";
}

}  // namespace
}  // namespace folharo
