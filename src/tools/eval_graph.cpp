#include "tools/eval_graph.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int WIDTH = 800, PANEL = 220, MARGIN = 40, PLOT = 150;

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

}  // namespace

std::string xmlEscaped(const std::string& text) {
  std::string out;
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
  const int height = std::max<int>(1, int(graphs.size())) * PANEL;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << WIDTH << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << WIDTH << ' ' << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  for (size_t g = 0; g < graphs.size(); ++g) {
    const EvalGraph& graph = graphs[g];
    const double top = double(g) * PANEL + 30, mid = top + PLOT / 2.0, left = MARGIN, right = WIDTH - 10;
    const size_t n = graph.values.size();
    const double step = n > 1 ? (right - left) / double(n - 1) : 0;
    auto x = [&](size_t i) { return left + step * double(i); };
    auto y = [&](double v) {
      return mid - std::clamp(v, -EVAL_GRAPH_LIMIT, EVAL_GRAPH_LIMIT) * PLOT / 2.0 / EVAL_GRAPH_LIMIT;
    };

    out << "<g>\n<title>" << xmlEscaped(graph.title) << "</title>\n";
    out << "<text x=\"" << left << "\" y=\"" << number(top - 10) << "\">" << xmlEscaped(graph.title) << "</text>\n";
    out << "<rect x=\"" << left << "\" y=\"" << number(top) << "\" width=\"" << number(right - left) << "\" height=\""
        << PLOT << "\" fill=\"#f4f4f4\" stroke=\"#999\"/>\n";
    out << "<line x1=\"" << left << "\" y1=\"" << number(mid) << "\" x2=\"" << number(right) << "\" y2=\""
        << number(mid) << "\" stroke=\"#666\"/>\n";
    out << "<text x=\"4\" y=\"" << number(top + 12) << "\">+" << int(EVAL_GRAPH_LIMIT) << "</text>\n";
    out << "<text x=\"4\" y=\"" << number(top + PLOT) << "\">-" << int(EVAL_GRAPH_LIMIT) << "</text>\n";
    if (n > 0) {
      // White's side of the zero line filled, the evaluation as a line over it.
      out << "<polygon fill=\"#dde6f0\" points=\"" << number(x(0)) << ',' << number(mid);
      for (size_t i = 0; i < n; ++i) out << ' ' << number(x(i)) << ',' << number(y(graph.values[i]));
      out << ' ' << number(x(n - 1)) << ',' << number(mid) << "\"/>\n";
      out << "<polyline fill=\"none\" stroke=\"#1f4e79\" stroke-width=\"1.5\" points=\"";
      for (size_t i = 0; i < n; ++i) out << (i ? " " : "") << number(x(i)) << ',' << number(y(graph.values[i]));
      out << "\"/>\n";
      if (n == 1)  // a line of one point shows nothing
        out << "<circle cx=\"" << number(x(0)) << "\" cy=\"" << number(y(graph.values[0]))
            << "\" r=\"3\" fill=\"#1f4e79\"/>\n";
    }
    out << "<text x=\"" << number(right) << "\" y=\"" << number(top + PLOT + 14) << "\" text-anchor=\"end\">" << n
        << (n == 1 ? " ply" : " plies") << "</text>\n</g>\n";
  }
  out << "</svg>\n";
}
