/*
 * Draws evaluations as SVG text, one panel per graph, stacked downwards. graphPoint turns a score
 * into a point and firstPlyOf finds where the move numbers begin; a graph filled with such values
 * goes to writePanel, which both public writers call between the opening and closing svg tags. The
 * writers differ in the XML header, the namespace and the number of panels. Later SVG elements
 * cover earlier ones, so a panel puts out its background first and its curve and mate marks after
 * it.
 */
#include "tools/eval_graph.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int WIDTH = 800, PANEL = 240, LEFT = 52, PLOT = 150;

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// The body is written as it stands, so a caller must escape it first when it may hold markup
// characters.
std::string text(double x, double y, const std::string& body, const char* extra = "") {
  return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + extra + ">" + body + "</text>\n";
}

// The graph's panel with its top edge at `top`.
void writePanel(std::ostream& out, const EvalGraph& graph, double top) {
  const double bottom = top + PLOT, mid = top + PLOT / 2.0, left = LEFT, right = WIDTH - 10;
  const size_t n = graph.values.size();
  // A single value has no gap to divide by, so the step is 0 and the point sits at the left edge;
  // 83 values over 738 units lie 9 apart.
  const double step = n > 1 ? (right - left) / double(n - 1) : 0;
  auto x = [&](size_t i) { return left + step * double(i); };
  // One pawn is 150 / 2 / 5 = 15 units, so +2 lies 30 above the zero line. SVG's y grows
  // downwards, hence the subtraction. A mate ignores pawns and takes the edge of its side.
  auto y = [&](const GraphPoint& p) {
    const double v = p.mate ? p.mate * EVAL_GRAPH_LIMIT : p.pawns;
    return mid - std::clamp(v, -EVAL_GRAPH_LIMIT, EVAL_GRAPH_LIMIT) * PLOT / 2.0 / EVAL_GRAPH_LIMIT;
  };

  out << "<g>\n<title>" << xmlEscaped(graph.title) << "</title>\n";
  out << text(left, top - 10, xmlEscaped(graph.title));
  out << "<rect x=\"" << left << "\" y=\"" << number(top) << "\" width=\"" << number(right - left) << "\" height=\""
      << PLOT << "\" fill=\"#f4f4f4\" stroke=\"#999\"/>\n";
  // Which way is White, the scale and the zero line with its label.
  out << text(left + 4, top + 12, "White", " fill=\"#555\"");
  out << text(left + 4, bottom - 4, "Black", " fill=\"#555\"");
  const std::string limit = std::to_string(int(EVAL_GRAPH_LIMIT));
  out << text(left - 4, top + 10, "+" + limit, " text-anchor=\"end\"");
  out << text(left - 4, mid + 4, "0.00", " text-anchor=\"end\"");
  out << text(left - 4, bottom, "-" + limit, " text-anchor=\"end\"");
  out << "<line x1=\"" << left << "\" y1=\"" << number(mid) << "\" x2=\"" << number(right) << "\" y2=\"" << number(mid)
      << "\" stroke=\"#666\"/>\n";
  // A tick and a move number under every 10th move of White (every 5th in a short game).
  const int every = n < 40 ? 5 : 10;
  for (size_t i = 0; i < n; ++i) {
    // Half-moves count from 1 here, so the odd ones are White's. With firstPly 0, i = 18 is
    // half-move 19 and (19 + 1) / 2 = move 10, which gets a tick.
    const int halfMove = graph.firstPly + int(i) + 1;
    if (halfMove % 2 == 0 || (halfMove + 1) / 2 % every != 0) continue;
    out << "<line x1=\"" << number(x(i)) << "\" y1=\"" << number(bottom) << "\" x2=\"" << number(x(i)) << "\" y2=\""
        << number(bottom + 4) << "\" stroke=\"#666\"/>\n";
    out << text(x(i), bottom + 16, std::to_string((halfMove + 1) / 2), " text-anchor=\"middle\"");
  }
  if (n > 0) {
    // White's side of the zero line filled, the evaluation as a line over it.
    out << "<polygon fill=\"#dde6f0\" points=\"" << number(x(0)) << ',' << number(mid);
    for (size_t i = 0; i < n; ++i) out << ' ' << number(x(i)) << ',' << number(y(graph.values[i]));
    // Back to the zero line at the last x, so that the outline closes along that line.
    out << ' ' << number(x(n - 1)) << ',' << number(mid) << "\"/>\n";
    out << "<polyline fill=\"none\" stroke=\"#1f4e79\" stroke-width=\"1.5\" points=\"";
    for (size_t i = 0; i < n; ++i) out << (i ? " " : "") << number(x(i)) << ',' << number(y(graph.values[i]));
    out << "\"/>\n";
    if (n == 1)  // a line of one point shows nothing
      out << "<circle cx=\"" << number(x(0)) << "\" cy=\"" << number(y(graph.values[0]))
          << "\" r=\"3\" fill=\"#1f4e79\"/>\n";
    // A mate is a red dot at the edge with a "#" beside it, once per run of mate points.
    for (size_t i = 0; i < n; ++i) {
      const GraphPoint& p = graph.values[i];
      if (!p.mate) continue;
      out << "<circle class=\"mate\" cx=\"" << number(x(i)) << "\" cy=\"" << number(y(p))
          << "\" r=\"2.5\" fill=\"#c0392b\"/>\n";
      if (i == 0 || graph.values[i - 1].mate != p.mate)
        out << text(x(i) + 6, p.mate > 0 ? top + 14 : bottom - 6, "#", " fill=\"#c0392b\" font-weight=\"bold\"");
    }
  }
  out << text(right, bottom + 30, std::to_string(n) + (n == 1 ? " ply" : " plies"), " text-anchor=\"end\"");
  out << "</g>\n";
}

// The attribute carries the XML namespace, which a standalone SVG file needs and an svg element
// inside HTML does not.
void writeSvgStart(std::ostream& out, int height, const char* namespaceAttribute) {
  out << "<svg" << namespaceAttribute << " width=\"" << WIDTH << "\" height=\"" << height << "\" viewBox=\"0 0 "
      << WIDTH << ' ' << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

}  // namespace

// A FEN without counters leaves moveNumber at 1, and a 0 is raised to 1. One with Black to move
// and move number 12 gives 2 * 11 + 1 = 23.
int firstPlyOf(const std::string& fen) {
  std::istringstream fields(fen);
  std::string board, side, castling, enPassant;
  int halfMoves = 0, moveNumber = 1;
  fields >> board >> side >> castling >> enPassant >> halfMoves >> moveNumber;
  return 2 * (std::max(moveNumber, 1) - 1) + (side == "b" ? 1 : 0);
}

// A score of 137 becomes 1.37 pawns, and 820 is held to 5.
GraphPoint graphPoint(int white, bool mate) {
  if (mate) return {.pawns = white > 0 ? EVAL_GRAPH_LIMIT : -EVAL_GRAPH_LIMIT, .mate = white > 0 ? 1 : -1};
  return {.pawns = std::clamp(white / 100.0, -EVAL_GRAPH_LIMIT, EVAL_GRAPH_LIMIT), .mate = 0};
}

std::string xmlEscaped(const std::string& text) {
  std::string out;
  // Unsigned, so that bytes from 0x80 up reach their own test; as negative values of a signed char
  // they would pass for control characters. A two-byte UTF-8 character comes out as two question
  // marks.
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters are not allowed in XML 1.0; bytes of other encodings become '?'.
        if (c < 0x20 && c != '\t')
          out += ' ';
        else if (c >= 0x80)
          out += '?';
        else
          out += char(c);
    }
  }
  return out;
}

void writeEvalGraphs(std::ostream& out, const std::vector<EvalGraph>& graphs) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  writeSvgStart(out, std::max<int>(1, int(graphs.size())) * PANEL, " xmlns=\"http://www.w3.org/2000/svg\"");
  // The 30 units above each plot hold its title, so the second plot begins at 240 + 30 = 270.
  for (size_t g = 0; g < graphs.size(); ++g) writePanel(out, graphs[g], double(g) * PANEL + 30);
  out << "</svg>\n";
}

void writeInlineEvalGraph(std::ostream& out, const EvalGraph& graph) {
  writeSvgStart(out, PANEL, "");
  writePanel(out, graph, 30);
  out << "</svg>\n";
}
