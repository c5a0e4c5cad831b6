// The command line of the window: `tessaline [FILE]`.
#include "ui/application.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tessaline {
namespace {

TEST(StartArguments, NameAtMostOneFileToOpen) {
  struct Case {
    const char* name;
    QStringList arguments;
    QString file;
    bool refused;
  };
  const Case cases[] = {
      {"none", {"tessaline"}, "", false},
      {"one file", {"tessaline", "/tmp/rocket.tess"}, "/tmp/rocket.tess", false},
      {"a name with spaces",
       {"tessaline", "my experiments/a b.tess"},
       "my experiments/a b.tess",
       false},
      {"two files", {"tessaline", "a.tess", "b.tess"}, "", true},
      {"an unknown option", {"tessaline", "--bogus"}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StartRequest request = ReadStartArguments(c.arguments);
    EXPECT_EQ(request.file.toStdString(), c.file.toStdString());
    EXPECT_EQ(!request.error.isEmpty(), c.refused) << request.error.toStdString();
  }
  EXPECT_EQ(ReadStartArguments({"tessaline", "a.tess", "b.tess"}).error.toStdString(),
            "One taon file at most, not 2 (see --help)");
  EXPECT_EQ(ReadStartArguments({"tessaline", "--bogus"}).error.toStdString(),
            "Unknown option 'bogus' (see --help)");
}

}  // namespace
}  // namespace tessaline
