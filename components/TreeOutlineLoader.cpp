#include "components/TreeOutlineLoader.h"

#include <cstdio>
#include <string>

#include "components/TTreeNodes.h"

namespace {

// Calls `line` for every line of `text`, in order.
template <typename LineFunction>
void ForEachLine(std::string_view text, LineFunction line) {
  text = text.substr(0, text.find('\0'));
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) end = text.size();
    if (!line(text.substr(position, end - position))) return;
    if (end < text.size() && text[end] == '\r') {
      ++end;
      if (end < text.size() && text[end] == '\n') ++end;
    } else if (end < text.size()) {
      ++end;  // a lone LF
    }
    position = end;
  }
}

AnsiString LevelError(int level, std::string_view text) {
  char prefix[48];
  std::snprintf(prefix, sizeof prefix, "Invalid level (%d) for item \"", level);
  return prefix + AnsiString(text) + "\"";
}

}  // namespace

OutlinePlan PlanOutline(std::string_view text) {
  OutlinePlan plan;
  // chain[k] is the index of the last placed node at level k on the path
  // from a root to the previous node.
  std::vector<int> chain;
  ForEachLine(text, [&](std::string_view line) {
    size_t level = line.find_first_not_of("\t ");
    if (level == std::string_view::npos) level = line.size();
    std::string_view node_text = line.substr(level);
    if (chain.empty()) {
      level = 0;  // the first node is a root whatever its level
    } else if (level > chain.size()) {
      plan.error = LevelError(static_cast<int>(level), node_text);
      return false;
    }
    chain.resize(level);
    int parent = level == 0 ? -1 : chain.back();
    plan.nodes.push_back({parent, AnsiString(node_text)});
    chain.push_back(static_cast<int>(plan.nodes.size() - 1));
    return true;
  });
  return plan;
}

void LoadTreeFromOutline(TTreeNodes& nodes, std::string_view text) {
  OutlinePlan plan = PlanOutline(text);
  struct RepaintingSuspended {
    explicit RepaintingSuspended(TTreeNodes& n) : nodes(n) { nodes.BeginUpdate(); }
    ~RepaintingSuspended() { nodes.EndUpdate(); }
    TTreeNodes& nodes;
  } suspended(nodes);
  nodes.Clear();
  std::vector<TTreeNode*> placed;
  placed.reserve(plan.nodes.size());
  for (const OutlinePlan::Node& node : plan.nodes) {
    TTreeNode* parent = node.parent < 0 ? nullptr : placed[static_cast<size_t>(node.parent)];
    placed.push_back(nodes.AddChild(parent, node.text));
  }
  if (plan.error) throw ETreeViewError(*plan.error);
}
