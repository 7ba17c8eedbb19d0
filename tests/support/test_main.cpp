// The main of every test executable. Besides GoogleTest's own flags it takes a
// filter of the form `--gtest_filter=@<path>`: the cases defined in the source
// file whose path ends with <path>, whatever their kind (TEST, TEST_F, TEST_P,
// TYPED_TEST). CTest registers each test file's cases with it (see
// tests/CMakeLists.txt), so a test's name carries its file.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

bool EndsWithPath(std::string_view file, std::string_view path) {
  if (file.size() < path.size() || file.substr(file.size() - path.size()) != path) return false;
  return file.size() == path.size() || file[file.size() - path.size() - 1] == '/';
}

// The GoogleTest filter naming every case defined in a file ending with
// `path`; a pattern that matches nothing when there is none.
std::string FilterForFile(std::string_view path) {
  std::string filter;
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  for (int i = 0; i < all.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *all.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const testing::TestInfo& info = *suite.GetTestInfo(j);
      if (!EndsWithPath(info.file(), path)) continue;
      if (!filter.empty()) filter += ':';
      filter += std::string(info.test_suite_name()) + "." + info.name();
    }
  }
  return filter.empty() ? std::string("-*") : filter;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::string filter = GTEST_FLAG_GET(filter);
  if (!filter.empty() && filter[0] == '@') {
    GTEST_FLAG_SET(filter, FilterForFile(std::string_view(filter).substr(1)));
  }
  return RUN_ALL_TESTS();
}
