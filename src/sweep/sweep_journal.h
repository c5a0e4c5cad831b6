#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

// The rows of a sweep as its runs finish, in finish order, on disk before their runs are
// reported: the first line names the plan, a second line beginning "# " may describe it for
// a reader, each further line is one finished table row. A process killed at any moment
// leaves at worst its last line torn, which a resume drops, or a plan line cut short, which a
// resume takes for a new journal. The journal is appended to and locked (flock) while its
// sweep runs: a second sweep on it is refused. It must be a regular file.
class Journal {
 public:
  // Starts an empty journal with `header` (the plan line and its description line),
  // replacing any other. Before anything is replaced, and under the lock, `replacing` sees
  // the start of what the journal held (empty for a journal just made); what it throws
  // leaves the journal as it was. Throws FileError, or TessalineError "another
  // tessaline-sweep is writing PATH".
  Journal(const std::string& path, const std::string& header,
          const std::function<void(std::string_view held)>& replacing = {});

  // Opens the journal for a resume: when `path` exists, its first line must be the first
  // line of `header` (otherwise `planMatches` is false and nothing is read or changed), and
  // each complete line after it (and after its description line) is given to `row` in order
  // with its line number (the plan line is line 1); the file is cut after the last complete
  // line, so a torn tail goes. A missing journal, an empty one or one that holds only the
  // start of the plan line is started afresh with `header`.
  Journal(const std::string& path, const std::string& header,
          const std::function<void(std::string_view line, std::int64_t lineNumber)>& row,
          bool& planMatches);

  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal();

  // Appends rows, each with its newline, and waits until they are on disk.
  void Append(std::string_view rows);
  // Deletes the journal once the table it fed is in place.
  void Remove();

 private:
  // Opens and locks path_, with O_CREAT or 0; false when it does not exist and is not made.
  bool OpenLocked(int create);
  // Cuts the journal to its header alone.
  void Start(const std::string& header);
  // The journal's bytes from its start, at most `most` of them.
  std::string ReadAll(std::size_t most) const;

  // What a replacing check is shown of the journal it would replace: the plan line and the
  // description line with room to spare.
  static constexpr std::size_t kReplacedShown = 1 << 16;

  std::string path_;
  int fd_ = -1;
};

}  // namespace tessaline
