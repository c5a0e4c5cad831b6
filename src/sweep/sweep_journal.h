#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

// The rows of a sweep as its runs finish, in finish order, on disk before their runs are
// reported: the first line names the plan, each further line is one finished table row. A
// process killed at any moment leaves at worst its last line torn, which a resume drops.
class Journal {
 public:
  // Starts an empty journal with the plan line, replacing any other. Throws TessalineError
  // with the file message.
  Journal(const std::string& path, const std::string& planLine);

  // Opens the journal for a resume: when `path` exists, its plan line must be `planLine`
  // (otherwise `planMatches` is false and nothing is read or changed), and each complete
  // line is given to `row` in order until one is refused; the file is cut after the last
  // line taken, so a torn or refused tail goes. A missing journal is started afresh.
  Journal(const std::string& path, const std::string& planLine,
          const std::function<bool(std::string_view line)>& row, bool& planMatches);

  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal();

  // Appends rows, each with its newline, and waits until they are on disk.
  void Append(std::string_view rows);
  // Deletes the journal once the table it fed is in place.
  void Remove();

 private:
  void Start(const std::string& planLine);

  std::string path_;
  int fd_ = -1;
};

}  // namespace tessaline
