// The end of a batch in the Windows dialog: what converted, what failed and
// why, what never started, and a button that opens the output folder.
#pragma once

#include <optional>
#include <string>

#include "app/batch_logic.h"
#include "app/win32/winlayer.h"

class CBatchSummaryDlg : public win::Dialog {
 public:
  CBatchSummaryDlg(win::Dialog* parent, const dialog::Batch& batch);

 protected:
  BOOL OnInitDialog() override;
  std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::wstring text_;
  std::wstring folder_;
};
