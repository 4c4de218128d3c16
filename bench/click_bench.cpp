// Times one click on a herb: from the click handler's start until the detail
// pane has painted the herb's entry, on the database beside this executable
// (run through bench/startup_bench, which prepares the folder and the ODBC
// configuration). The main window is shown as at a normal start, then herbs
// spread over the whole tree are clicked one after another.
//
// Prints: "click: <n> herbs in tree, median <ms> ms, p95 <ms> ms, max <ms> ms"
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "components/TApplication.h"
#include "program/Unit1.h"

int main() {
  Application->Initialize();
  TFormPtr<TForm1> form = NewForm<TForm1>(Application, &Form1);
  Application->SetMainForm(form.get());
  form->Show();
  QApplication::processEvents();

  std::vector<TTreeNode*> herbs;
  TTreeNodes* items = form->TreeView1->Items();
  for (int r = 0; r < items->RootCount(); ++r) {
    TTreeNode* root = items->Root(r);
    for (int c = 0; c < root->Count(); ++c) herbs.push_back(root->Item(c));
  }
  if (herbs.empty()) {
    std::fprintf(stderr, "click_bench: the tree has no herbs\n");
    return 1;
  }
  const size_t clicks = std::min<size_t>(200, herbs.size());
  std::vector<double> times;
  for (size_t i = 0; i < clicks; ++i) {
    TTreeNode* herb = herbs[i * herbs.size() / clicks];
    form->TreeView1->SetSelected(herb);
    QApplication::processEvents();
    auto start = std::chrono::steady_clock::now();
    form->TreeView1Click(form->TreeView1);
    form->Memo1->viewport()->repaint();  // paints now, as the screen would show it
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  std::printf("click: %zu herbs in tree, median %.2f ms, p95 %.2f ms, max %.2f ms (%zu clicks)\n",
              herbs.size(), times[times.size() / 2], times[times.size() * 95 / 100], times.back(),
              clicks);
  return 0;
}
