// The file-open dialog's answer when it may give several files: one full
// path, or a folder and names, read into full paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/win32/chosen_files.h"

namespace {

std::vector<std::wstring> Split(const std::wstring& answer) {
  return win::SplitChosenFiles(answer.data(), answer.size());
}

struct ChosenCase {
  const wchar_t* name;
  std::wstring answer;  // as the dialog writes it, both NULs included
  std::vector<std::wstring> paths;
};

TEST(ChosenFilesTest, ReadsTheAnswersOfOneAndOfSeveralFiles) {
  const ChosenCase cases[] = {
      {L"one file", std::wstring(L"C:\\data\\run1.bin\0\0", 18), {L"C:\\data\\run1.bin"}},
      {L"several", std::wstring(L"C:\\data\0run1.bin\0run10.mlg\0\0", 28),
       {L"C:\\data\\run1.bin", L"C:\\data\\run10.mlg"}},
      {L"several at a drive's root", std::wstring(L"D:\\\0a.bin\0b.slg\0\0", 17), {L"D:\\a.bin", L"D:\\b.slg"}},
      {L"names no code page holds", std::wstring(L"Z:\\\u6e2c\u5b9a\0\u03a9.bin\0x.bin\0\0", 19),
       {L"Z:\\\u6e2c\u5b9a\\\u03a9.bin", L"Z:\\\u6e2c\u5b9a\\x.bin"}},
      {L"nothing", std::wstring(L"\0\0", 2), {}},
      {L"a list not closed within the buffer", std::wstring(L"C:\\d\0a.bin\0b.b", 14),
       {L"C:\\d\\a.bin", L"C:\\d\\b.b"}},
  };
  for (const ChosenCase& c : cases) {
    EXPECT_EQ(Split(c.answer), c.paths) << c.name;
  }
}

}  // namespace
