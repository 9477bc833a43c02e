// Build tool: writes a C++ source holding a file's bytes, so that the program carries the file
// inside itself.  embed_file INPUT OUTPUT.cpp NAME  defines
//   extern const unsigned char NAME[];  extern const std::size_t NAMESize;
// in namespace tavora::embedded (the array ends with one extra NUL, not counted).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: embed_file INPUT OUTPUT.cpp NAME\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "embed_file: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::fprintf(stderr, "embed_file: cannot write %s\n", argv[2]);
    return 1;
  }
  const std::string name = argv[3];
  std::fprintf(out, "// Made by embed_file from %s.\n#include <cstddef>\n", argv[1]);
  std::fprintf(out, "namespace tavora::embedded {\nextern const unsigned char %s[];\n",
               name.c_str());
  std::fprintf(out, "extern const std::size_t %sSize;\n", name.c_str());
  std::fprintf(out, "const unsigned char %s[] = {\n", name.c_str());
  for (size_t i = 0; i < bytes.size(); ++i)
    std::fprintf(out, "%u,%s", unsigned(bytes[i]), i % 24 == 23 ? "\n" : "");
  std::fprintf(out, "0};\nconst std::size_t %sSize = %zu;\n}  // namespace tavora::embedded\n",
               name.c_str(), bytes.size());
  return std::fclose(out) == 0 ? 0 : 1;
}
