// The effect-file front end (see effect_file.h).
#include "platform/effects/effect_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>

namespace zarvo::effects {

namespace {

// A cap on tokens, so a huge input cannot grow the token vector without bound. With ParseEffect's
// size limit it also bounds the parser's work.
constexpr size_t kMaxTokens = 1u << 20;
constexpr int kMaxElements = 256;

char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

enum class Kind { Ident, Number, String, Punct, Directive, End };

struct Token {
  Kind kind = Kind::End;
  std::string text;  // a string's contents without quotes
  size_t begin = 0, end = 0;
  int line = 0;
};

struct ParseError {
  int line;
  std::string message;
};

// Splits the text into tokens. Preprocessor lines become one Directive token each (with their
// continuation lines); comments are dropped.
bool Tokenize(std::string_view s, std::vector<Token>* tokens, ParseError* error) {
  size_t i = 0;
  int line = 1;
  bool lineStart = true;
  while (i < s.size()) {
    // Checked before each token is read, so at most kMaxTokens ordinary tokens plus the End token
    // are produced.
    if (tokens->size() >= kMaxTokens) {
      *error = {line, "the effect is too long"};
      return false;
    }
    const char c = s[i];
    if (c == '\n') {
      ++line, ++i, lineStart = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t close = s.find("*/", i + 2);
      if (close == std::string_view::npos) {
        *error = {line, "a comment is not closed"};
        return false;
      }
      // Newlines inside a block comment still count, so later tokens keep their true line. The
      // comment does not reset lineStart, so a '#' right after it on the same line is punctuation.
      line += int(std::count(s.begin() + std::ptrdiff_t(i), s.begin() + std::ptrdiff_t(close), '\n'));
      i = close + 2;
      continue;
    }
    Token t;
    t.begin = i;
    t.line = line;
    // '#' starts a directive only as the first token on its line. A backslash-newline pair
    // continues the directive, and line moves past each continued line.
    if (c == '#' && lineStart) {
      while (i < s.size() && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') ++line, ++i;
        ++i;
      }
      t.kind = Kind::Directive;
      t.text = std::string(s.substr(t.begin, i - t.begin));
    } else if (IsIdentStart(c)) {
      while (i < s.size() && IsIdentChar(s[i])) ++i;
      t.kind = Kind::Ident;
      t.text = std::string(s.substr(t.begin, i - t.begin));
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      // A number takes letters, digits and dots, so suffixes such as "1.5f" stay in one token. A
      // '+' or '-' joins it only right after an 'e' outside a hex literal. Example: "2e-3" is one
      // token, while "0x1e+2" stops at the '+'.
      while (i < s.size() && (IsIdentChar(s[i]) || s[i] == '.' ||
                              ((s[i] == '+' || s[i] == '-') && (Lower(s[i - 1]) == 'e') &&
                               !(s[t.begin] == '0' && t.begin + 1 < s.size() && Lower(s[t.begin + 1]) == 'x'))))
        ++i;
      t.kind = Kind::Number;
      t.text = std::string(s.substr(t.begin, i - t.begin));
    } else if (c == '"') {
      ++i;
      std::string text;
      while (i < s.size() && s[i] != '"' && s[i] != '\n') {
        // A backslash makes the next character literal and drops the backslash, so \" yields a
        // quote. A backslash before a newline is kept, and the newline then ends the string
        // unclosed.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] != '\n') ++i;
        text += s[i++];
      }
      if (i >= s.size() || s[i] != '"') {
        *error = {line, "a string is not closed"};
        return false;
      }
      ++i;
      t.kind = Kind::String;
      t.text = std::move(text);
    } else {
      ++i;
      t.kind = Kind::Punct;
      t.text = std::string(1, c);
    }
    t.end = i;
    lineStart = false;
    tokens->push_back(std::move(t));
  }
  Token end;
  // The End token sits at the text's end, so CopyToBody and annotation slices that reach it stay
  // inside the text.
  end.begin = end.end = s.size();
  end.line = line;
  tokens->push_back(end);
  return true;
}

float ParseNumber(const std::string& text) {
  // Hex literals go through strtoul, so "0x10" gives 16. strtof stops at the first character it
  // cannot read, so "1.5f" gives 1.5, and text that is no number gives 0.
  if (text.size() > 2 && text[0] == '0' && Lower(text[1]) == 'x') return float(std::strtoul(text.c_str(), nullptr, 16));
  return std::strtof(text.c_str(), nullptr);
}

struct TypeInfo {
  ValueType type = ValueType::Void;
  int rows = 1, columns = 1;
};

// Matches a base name as a prefix, then accepts nothing, one size 1-4 (columns) or "RxC" with
// sizes 1-4. Example: "float3x4" is Float, 3 rows, 4 columns. "half" and "double" count as Float;
// "uint" and "dword" as Int.
std::optional<TypeInfo> NumericType(std::string_view name) {
  static constexpr std::pair<std::string_view, ValueType> kBases[] = {
      {"bool", ValueType::Bool},   {"int", ValueType::Int},      {"uint", ValueType::Int},
      {"dword", ValueType::Int},   {"half", ValueType::Float},   {"float", ValueType::Float},
      {"double", ValueType::Float}};
  for (const auto& [base, type] : kBases) {
    if (name.substr(0, base.size()) != base) continue;
    const std::string_view rest = name.substr(base.size());
    TypeInfo info{type, 1, 1};
    if (rest.empty()) return info;
    // A rest that fits none of these shapes (such as "float5") leaves the loop to try later bases
    // and finally gives nullopt.
    if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
      info.columns = rest[0] - '0';
      return info;
    }
    if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4') {
      info.rows = rest[0] - '0';
      info.columns = rest[2] - '0';
      return info;
    }
  }
  if (name == "vector") return TypeInfo{ValueType::Float, 1, 4};
  if (name == "matrix") return TypeInfo{ValueType::Float, 4, 4};
  return std::nullopt;
}

std::optional<ValueType> ObjectType(std::string_view name) {
  static constexpr std::pair<std::string_view, ValueType> kTypes[] = {
      {"texture", ValueType::Texture},         {"texture1d", ValueType::Texture1D},
      {"texture2d", ValueType::Texture2D},     {"texture3d", ValueType::Texture3D},
      {"texturecube", ValueType::TextureCube}, {"sampler", ValueType::Sampler},
      {"sampler1d", ValueType::Sampler1D},     {"sampler2d", ValueType::Sampler2D},
      {"sampler3d", ValueType::Sampler3D},     {"samplercube", ValueType::SamplerCube},
      {"string", ValueType::String},           {"vertexshader", ValueType::VertexShader},
      {"pixelshader", ValueType::PixelShader}};
  // Object type names match without regard to case, while NumericType and the modifiers compare
  // exactly.
  for (const auto& [typeName, type] : kTypes)
    if (SameName(name, typeName)) return type;
  return std::nullopt;
}

bool IsModifier(std::string_view word) {
  static constexpr std::string_view kModifiers[] = {"static",  "uniform",    "extern",       "shared",
                                                    "const",   "volatile",   "inline",       "row_major",
                                                    "column_major", "precise", "nointerpolation", "linear",
                                                    "centroid", "noperspective", "groupshared"};
  return std::find(std::begin(kModifiers), std::end(kModifiers), word) != std::end(kModifiers);
}

// Recursive descent over the token list. Errors are thrown as ParseError and caught in
// ParseEffect. Parameters and techniques fill out_ directly. Samplers and shader variables are
// held back until Finish, which assigns registers, texture indices and stages.
class Parser {
 public:
  Parser(std::string_view text, std::vector<Token> tokens, EffectDescription* out)
      : text_(text), tokens_(std::move(tokens)), out_(*out) {}

  void Run() {
    while (Peek().kind != Kind::End) TopLevel();
    Finish();
  }

 private:
  // Reading past the end keeps returning the End token, and Next never moves past it, so loops
  // that test for End always stop.
  const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
  const Token& Next() {
    const Token& t = Peek();
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  bool IsPunct(char c, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Kind::Punct && t.text[0] == c;
  }
  bool IsWord(std::string_view w) const { return Peek().kind == Kind::Ident && SameName(Peek().text, w); }
  // Uses the current token's line. The overload below takes a line saved earlier, for errors found
  // after more tokens were read.
  [[noreturn]] void Fail(const std::string& message) const { throw ParseError{Peek().line, message}; }
  [[noreturn]] void Fail(int line, const std::string& message) const { throw ParseError{line, message}; }
  void Expect(char c) {
    if (!IsPunct(c)) Fail(std::string("'") + c + "' expected, found '" + Describe(Peek()) + "'");
    Next();
  }
  std::string ExpectIdent(const char* what) {
    if (Peek().kind != Kind::Ident) Fail(std::string(what) + " expected, found '" + Describe(Peek()) + "'");
    return Next().text;
  }
  static std::string Describe(const Token& t) { return t.kind == Kind::End ? "end of file" : t.text; }

  // Skips a bracketed group starting at the current opening token; returns the index after it.
  void SkipGroup(char open, char close) {
    // Starts at the opening token and leaves pos_ just past its matching close. Nested pairs of
    // the same kind are counted; an unclosed group fails at the line where it opened.
    const int line = Peek().line;
    int depth = 0;
    do {
      if (Peek().kind == Kind::End) Fail(line, std::string("'") + open + "' is not closed");
      if (IsPunct(open)) ++depth;
      if (IsPunct(close)) --depth;
      Next();
    } while (depth > 0);
  }

  void CopyToBody(size_t firstToken, size_t endToken) {
    if (endToken <= firstToken) return;
    const Token& first = tokens_[firstToken];
    const Token& last = tokens_[endToken - 1];
    // The #line directive makes the HLSL compiler report errors at the line of the
    // include-expanded text. The exact source slice is copied, comments included.
    out_.hlslBody += "#line " + std::to_string(first.line) + "\n";
    out_.hlslBody.append(text_.substr(first.begin, last.end - first.begin));
    out_.hlslBody += "\n";
  }

  void TopLevel() {
    const Token& t = Peek();
    if (t.kind == Kind::Directive) {
      // Directives left after include expansion (#define, #if and so on) pass to the HLSL body
      // unchanged, in file order.
      out_.hlslBody += t.text + "\n";
      Next();
      return;
    }
    if (IsPunct(';')) {
      Next();
      return;
    }
    if (t.kind != Kind::Ident) Fail("a declaration expected, found '" + Describe(t) + "'");
    // Technique keywords are matched without regard to case; struct, typedef and the refused block
    // names below are matched exactly.
    if (IsWord("technique") || IsWord("technique9") || IsWord("technique10") || IsWord("technique11")) {
      Next();
      ParseTechnique();
      return;
    }
    if (t.text == "struct") {
      const size_t start = pos_;
      Next();
      if (Peek().kind == Kind::Ident) Next();
      if (!IsPunct('{')) Fail("'{' expected after struct");
      SkipGroup('{', '}');
      // struct S { ... } name; declares a variable too: kept as HLSL.
      while (!IsPunct(';')) {
        if (Peek().kind == Kind::End) Fail("';' expected after struct");
        Next();
      }
      Next();
      CopyToBody(start, pos_);
      return;
    }
    if (t.text == "typedef") {
      const size_t start = pos_;
      while (!IsPunct(';')) {
        if (Peek().kind == Kind::End) Fail("';' expected after typedef");
        Next();
      }
      Next();
      CopyToBody(start, pos_);
      return;
    }
    if (t.text == "cbuffer" || t.text == "tbuffer" || t.text == "namespace" || t.text == "interface" ||
        t.text == "class")
      Fail("'" + t.text + "' blocks are not supported in effect files");
    Declaration();
  }

  // Parses an optional <type name = value; ...> list. A string value is taken as is. A braced list
  // keeps its raw text and its first number. A signed literal keeps both forms. An identifier
  // counts 1 when it is "true" and 0 otherwise, or takes the first number of a call.
  std::vector<Annotation> Annotations() {
    std::vector<Annotation> list;
    if (!IsPunct('<')) return list;
    Next();
    while (!IsPunct('>')) {
      if (Peek().kind == Kind::End) Fail("'>' expected to close the annotations");
      Annotation a;
      a.type = ExpectIdent("an annotation type");
      a.name = ExpectIdent("an annotation name");
      // An array size on an annotation is skipped; only one value is read.
      if (IsPunct('[')) SkipGroup('[', ']');
      Expect('=');
      if (Peek().kind == Kind::String) {
        a.text = Next().text;
      } else if (IsPunct('{')) {
        const size_t start = pos_;
        SkipGroup('{', '}');
        for (size_t i = start; i < pos_; ++i)
          if (tokens_[i].kind == Kind::Number) {
            // Only the first numeric token counts, so "{ 0.5, 2 }" gives number 0.5. A leading '-'
            // inside the braces is not applied.
            a.number = ParseNumber(tokens_[i].text);
            break;
          }
        a.text = std::string(text_.substr(tokens_[start].begin, tokens_[pos_ - 1].end - tokens_[start].begin));
      } else {
        bool negative = false;
        if (IsPunct('-')) negative = true, Next();
        const Token& v = Next();
        if (v.kind == Kind::Number) {
          a.number = ParseNumber(v.text) * (negative ? -1.0f : 1.0f);
          a.text = (negative ? "-" : "") + v.text;
        } else if (v.kind == Kind::Ident) {
          a.text = v.text;
          a.number = SameName(v.text, "true") ? 1.0f : 0.0f;
          // float2(1, 2) and the like: the first number is the value.
          if (IsPunct('(')) {
            const size_t start = pos_;
            SkipGroup('(', ')');
            for (size_t i = start; i < pos_; ++i)
              if (tokens_[i].kind == Kind::Number) {
                a.number = ParseNumber(tokens_[i].text);
                break;
              }
          }
        } else {
          Fail(v.line, "an annotation value expected, found '" + Describe(v) + "'");
        }
      }
      Expect(';');
      list.push_back(std::move(a));
    }
    Next();
    return list;
  }

  // The tokens of a value up to the ';' (or ',' / '}' at depth 0), joined by spaces.
  std::string ValueText(bool stopAtComma) {
    std::string value;
    int depth = 0;
    while (true) {
      const Token& t = Peek();
      if (t.kind == Kind::End) Fail("';' expected");
      if (depth == 0 && (IsPunct(';') || (stopAtComma && IsPunct(',')) || IsPunct('}'))) break;
      if (IsPunct('(') || IsPunct('{') || IsPunct('[')) ++depth;
      if (IsPunct(')') || IsPunct('}') || IsPunct(']')) --depth;
      if (!value.empty()) value += ' ';
      value += t.kind == Kind::String ? "\"" + t.text + "\"" : t.text;
      Next();
    }
    return value;
  }

  // Accepts "compile profile entry()", an asm block, null, or the name of an earlier shader
  // variable, bare or in <> or (). Arguments to the entry are refused. A named variable gives back
  // its stored reference, with the line where it was declared.
  ShaderReference ShaderValue() {
    ShaderReference ref;
    ref.present = true;
    ref.line = Peek().line;
    if (IsWord("compile")) {
      Next();
      ref.profile = ExpectIdent("a shader profile");
      ref.entry = ExpectIdent("a shader function");
      Expect('(');
      if (!IsPunct(')')) Fail("arguments to compiled shader functions are not supported");
      Next();
      return ref;
    }
    if (IsWord("asm")) {
      Next();
      if (!IsPunct('{')) Fail("'{' expected after asm");
      SkipGroup('{', '}');
      ref.assembly = true;
      out_.usesAssembly = true;
      return ref;
    }
    if (IsWord("null")) {
      Next();
      ref.null = true;
      return ref;
    }
    const bool angle = IsPunct('<'), round = IsPunct('(');
    if (angle || round) Next();
    const int line = Peek().line;
    const std::string name = ExpectIdent("a shader");
    if (angle) Expect('>');
    if (round) Expect(')');
    for (const auto& [variable, shader] : shaderVariables_)
      if (variable == name) return shader;
    Fail(line, "'" + name + "' is not a shader declared before");
  }

  // With a pass, VertexShader and PixelShader are stored on the pass and kept out of the returned
  // states. With null, as for sampler_state, they are ordinary text states. Stray ';' tokens are
  // skipped.
  std::vector<StateAssignment> StateBlock(Pass* pass) {
    std::vector<StateAssignment> states;
    Expect('{');
    while (!IsPunct('}')) {
      if (Peek().kind == Kind::End) Fail("'}' expected");
      if (IsPunct(';')) {
        Next();
        continue;
      }
      StateAssignment s;
      s.line = Peek().line;
      s.name = ExpectIdent("a state name");
      if (IsPunct('[')) {
        Next();
        const Token& n = Next();
        if (n.kind != Kind::Number) Fail(n.line, "a state index expected");
        // The index is clamped to -1..1000 before the int conversion, so a huge literal cannot
        // overflow.
        s.index = int(std::clamp(ParseNumber(n.text), -1.0f, 1000.0f));
        Expect(']');
      }
      Expect('=');
      const bool vertex = SameName(s.name, "VertexShader"), pixel = SameName(s.name, "PixelShader");
      if (pass && (vertex || pixel)) {
        (vertex ? pass->vertexShader : pass->pixelShader) = ShaderValue();
      } else if (IsWord("asm")) {
        Fail("assembly is only taken for shaders");
      } else {
        s.value = ValueText(false);
        states.push_back(std::move(s));
      }
      Expect(';');
    }
    Next();
    return states;
  }

  void ParseTechnique() {
    Technique technique;
    // The technique name is optional; an unnamed technique keeps an empty name.
    if (Peek().kind == Kind::Ident) technique.name = Next().text;
    technique.annotations = Annotations();
    Expect('{');
    while (!IsPunct('}')) {
      if (!IsWord("pass")) Fail("'pass' expected, found '" + Describe(Peek()) + "'");
      Next();
      Pass pass;
      if (Peek().kind == Kind::Ident) pass.name = Next().text;
      pass.annotations = Annotations();
      pass.states = StateBlock(&pass);
      technique.passes.push_back(std::move(pass));
      // Checked after each pass is added, so a technique fails on its 65th pass.
      if (technique.passes.size() > 64) Fail("a technique has too many passes");
    }
    Next();
    out_.techniques.push_back(std::move(technique));
  }

  void SamplerState(Sampler* sampler) {
    // sampler s = sampler_state { ... };  or  sampler s = { sampler_state { ... } };
    bool wrapped = false;
    if (IsPunct('{')) {
      wrapped = true;
      Next();
    }
    if (!IsWord("sampler_state")) Fail("'sampler_state' expected");
    Next();
    for (StateAssignment& s : StateBlock(nullptr)) {
      if (SameName(s.name, "Texture")) {
        std::string name = s.value;
        // Brackets and spaces are stripped, so "<DiffuseMap>", "(DiffuseMap)" and "DiffuseMap" all
        // name the parameter DiffuseMap. Finish resolves that name.
        std::erase_if(name, [](char c) { return c == '<' || c == '>' || c == '(' || c == ')' || c == ' '; });
        sampler->texture = name;
      } else {
        sampler->states.push_back(std::move(s));
      }
    }
    if (wrapped) Expect('}');
  }

  // A name followed by '(' is a function and is copied to the HLSL body. A static declaration is
  // copied whole. Anything else must be a numeric or object type and declares one or more
  // comma-separated parameters.
  void Declaration() {
    const size_t start = pos_;
    bool isStatic = false, columnMajor = false;
    while (Peek().kind == Kind::Ident && IsModifier(Peek().text)) {
      if (Peek().text == "static") isStatic = true;
      if (Peek().text == "column_major") columnMajor = true;
      Next();
    }
    const int typeLine = Peek().line;
    std::string typeName = ExpectIdent("a type");
    std::optional<TypeInfo> numeric = NumericType(typeName);
    std::optional<ValueType> object = ObjectType(typeName);
    // In the template form the component type and sizes replace the plain vector/matrix defaults.
    // Example: matrix<float, 3, 3> gives Float 3x3. A vector needs one size and a matrix needs
    // two.
    if (IsPunct('<') && (typeName == "vector" || typeName == "matrix")) {
      // vector<float, 3>, matrix<float, 3, 3>
      Next();
      const std::string base = ExpectIdent("a component type");
      std::vector<int> dims;
      while (IsPunct(',')) {
        Next();
        const Token& n = Next();
        if (n.kind != Kind::Number) Fail(n.line, "a size expected");
        dims.push_back(int(ParseNumber(n.text)));
      }
      Expect('>');
      numeric = NumericType(base);
      if (!numeric) Fail(typeLine, "'" + base + "' is not a component type");
      for (int d : dims)
        if (d < 1 || d > 4) Fail(typeLine, "sizes run from 1 to 4");
      if (typeName == "vector" && dims.size() == 1) numeric->columns = dims[0];
      else if (typeName == "matrix" && dims.size() == 2) numeric->rows = dims[0], numeric->columns = dims[1];
      else Fail(typeLine, "a " + typeName + " needs its sizes");
    } else if (IsPunct('<') && object) {
      SkipGroup('<', '>');  // texture2D<float4>: the element type does not matter here
    }
    if (Peek().kind != Kind::Ident) Fail("a name expected after '" + typeName + "'");
    if (IsPunct('(', 1)) {
      // A function: kept as HLSL.
      Next();
      SkipGroup('(', ')');
      while (!IsPunct('{') && !IsPunct(';')) {
        if (Peek().kind == Kind::End) Fail("a function body expected");
        Next();
      }
      if (IsPunct('{')) SkipGroup('{', '}');
      else Next();
      CopyToBody(start, pos_);
      return;
    }
    // A static variable is left to the HLSL code, not made a parameter, so it gets no register or
    // default and is never set from outside.
    if (isStatic) {
      while (!IsPunct(';')) {
        if (Peek().kind == Kind::End) Fail("';' expected");
        if (IsPunct('{')) SkipGroup('{', '}');
        else Next();
      }
      Next();
      CopyToBody(start, pos_);
      return;
    }
    if (!numeric && !object) Fail(typeLine, "parameters of type '" + typeName + "' are not supported");
    while (true) {
      Variable(typeName, numeric, object, columnMajor);
      if (IsPunct(',')) {
        Next();
        continue;
      }
      Expect(';');
      break;
    }
  }

  void Variable(const std::string& typeName, const std::optional<TypeInfo>& numeric,
                const std::optional<ValueType>& object, bool columnMajor) {
    Parameter p;
    const int line = Peek().line;
    p.name = ExpectIdent("a name");
    if (numeric) p.type = numeric->type, p.rows = numeric->rows, p.columns = numeric->columns;
    else p.type = *object;
    // The column_major flag is kept only for matrices of more than one row, because StageSource
    // writes the order qualifier only for those.
    p.columnMajor = columnMajor && p.rows > 1;
    if (IsPunct('[')) {
      Next();
      const Token& n = Next();
      const float count = n.kind == Kind::Number ? ParseNumber(n.text) : 0.0f;
      // The negated test also refuses a NaN. Sizes run from 1 to 256, and a fractional size is
      // truncated by the int conversion.
      if (!(count >= 1.0f && count <= float(kMaxElements))) Fail(n.line, "array sizes run from 1 to 256");
      p.elements = int(count);
      Expect(']');
      if (IsPunct('[')) Fail("arrays of arrays are not supported");
    }
    while (IsPunct(':')) {
      Next();
      const std::string word = ExpectIdent("a semantic");
      if (IsPunct('(')) {
        if (word != "register" && word != "packoffset") Fail("'" + word + "(' is not understood here");
        // register() and packoffset() placements are thrown away, because Finish and StageSource
        // assign registers in declaration order.
        SkipGroup('(', ')');  // the front end places parameters itself
      } else {
        p.semantic = word;
      }
    }
    p.annotations = Annotations();
    const bool isSampler = p.type >= ValueType::Sampler && p.type <= ValueType::SamplerCube;
    const bool isShader = p.type == ValueType::VertexShader || p.type == ValueType::PixelShader;
    if (IsPunct('=')) {
      Next();
      // Samplers and shader variables with a value return here, so they never enter the parameter
      // list or the duplicate-name check.
      if (isSampler) {
        Sampler s;
        s.name = p.name;
        s.type = p.type;
        SamplerState(&s);
        samplers_.push_back(std::move(s));
        return;
      }
      if (isShader) {
        shaderVariables_.push_back({p.name, ShaderValue()});
        return;
      }
      // Gathers every number in the initializer as a flat default list, with any nesting. A '-'
      // negates only the token right after it. Example: "{-1, 2}" gives -1 and 2. Numeric values
      // stop at 4096; the last string literal becomes stringValue.
      int depth = 0;
      bool negative = false;
      while (true) {
        const Token& t = Peek();
        if (t.kind == Kind::End) Fail("';' expected");
        if (depth == 0 && (IsPunct(';') || IsPunct(','))) break;
        if (IsPunct('(') || IsPunct('{')) ++depth;
        if (IsPunct(')') || IsPunct('}')) --depth;
        if (t.kind == Kind::Number) {
          if (p.defaults.size() < 4096) p.defaults.push_back(ParseNumber(t.text) * (negative ? -1.0f : 1.0f));
        } else if (t.kind == Kind::String) {
          p.stringValue = t.text;
        } else if (t.kind == Kind::Ident && (t.text == "true" || t.text == "false")) {
          p.defaults.push_back(t.text == "true" ? 1.0f : 0.0f);
        }
        negative = IsPunct('-');
        Next();
      }
    } else if (isSampler) {
      Sampler s;  // a bare sampler: sampled on a stage of its own
      s.name = p.name;
      s.type = p.type;
      samplers_.push_back(std::move(s));
      return;
    } else if (isShader) {
      Fail(line, "shader variable '" + p.name + "' needs a value");
    }
    if (p.elements > 0 && p.IsTexture()) Fail(line, "arrays of textures are not supported");
    // Names are compared with case; a second parameter of the same name fails the parse.
    if (FindParameter(p.name) >= 0) Fail(line, "'" + p.name + "' is declared twice");
    out_.parameters.push_back(std::move(p));
  }

  int FindParameter(const std::string& name) const { return out_.FindParameter(name); }

  // Assigns constant registers in declaration order. Example: a parameter whose elements take 2
  // registers each, with 3 elements, gets 6 registers from the current counter, and the next
  // parameter starts 6 later. Textures are numbered 0, 1, 2… in declaration order.
  void Finish() {
    int next = 0;
    int textures = 0;
    for (Parameter& p : out_.parameters) {
      if (p.IsNumeric()) {
        const int perElement = p.RegistersPerElement();
        p.registerCount = perElement * std::max(p.elements, 1);
        p.firstRegister = next;
        next += p.registerCount;
        if (next > kMaxEffectRegisters)
          throw ParseError{0, "the parameters need more than " + std::to_string(kMaxEffectRegisters) + " constant registers"};
      } else if (p.IsTexture()) {
        p.textureIndex = textures++;
      }
    }
    out_.registerCount = next;
    // Samplers sample on their texture's stage; the others take the stages left.
    std::vector<bool> used(kMaxEffectTextureStages, false);
    std::vector<Sampler*> unplaced;
    for (Sampler& s : samplers_) {
      const int index = FindParameter(s.texture);
      const Parameter* texture = index >= 0 ? &out_.parameters[size_t(index)] : nullptr;
      if (!s.texture.empty() && (!texture || !texture->IsTexture()))
        throw ParseError{0, "sampler '" + s.name + "' names '" + s.texture + "', which is no texture"};
      // A sampler first takes its texture's index as its stage when that stage exists and is free.
      // When two samplers share a texture, the second is placed later on the lowest free stage.
      if (texture && texture->textureIndex < kMaxEffectTextureStages && !used[size_t(texture->textureIndex)]) {
        s.stage = texture->textureIndex;
        used[size_t(s.stage)] = true;
      } else {
        unplaced.push_back(&s);
      }
      // A plain "sampler" takes its kind from the texture it names, and becomes a 2D sampler when
      // it names none.
      if (s.type == ValueType::Sampler) s.type = texture ? SamplerFor(*texture) : ValueType::Sampler2D;
    }
    for (Sampler* s : unplaced) {
      const auto free = std::find(used.begin(), used.end(), false);
      if (free == used.end()) throw ParseError{0, "the effect uses more than 8 samplers"};
      s->stage = int(free - used.begin());
      *free = true;
    }
    out_.samplers = std::move(samplers_);
    for (const auto& [name, shader] : shaderVariables_)
      if (shader.assembly) out_.usesAssembly = true;
  }

  // The texture's declared type decides first. For an untyped "texture", a ResourceType, type or
  // TextureType annotation saying cube, volume or 3d decides; anything else gives 2D.
  static ValueType SamplerFor(const Parameter& texture) {
    switch (texture.type) {
      case ValueType::Texture1D: return ValueType::Sampler1D;
      case ValueType::Texture3D: return ValueType::Sampler3D;
      case ValueType::TextureCube: return ValueType::SamplerCube;
      case ValueType::Texture2D: return ValueType::Sampler2D;
      default: break;
    }
    for (const char* key : {"ResourceType", "type", "TextureType"})
      if (const Annotation* a = texture.FindAnnotation(key)) {
        if (SameName(a->text, "cube")) return ValueType::SamplerCube;
        if (SameName(a->text, "volume") || SameName(a->text, "3d")) return ValueType::Sampler3D;
      }
    return ValueType::Sampler2D;
  }

  std::string_view text_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  EffectDescription& out_;
  std::vector<Sampler> samplers_;
  std::vector<std::pair<std::string, ShaderReference>> shaderVariables_;
};

// Replaces #include lines by the files they name (the reader finds them), depth-limited.
bool ExpandIncludes(std::string_view text, const IncludeReader& reader, int depth, std::string* out,
                    ParseError* error) {
  size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(i, end - i);
    const size_t first = row.find_first_not_of(" \t");
    bool replaced = false;
    // Recognised only when '#' is the first non-blank character of a row; spaces may follow the
    // '#'. The name is read between a quote or '<' and the next quote or '>'.
    if (first != std::string_view::npos && row[first] == '#') {
      std::string_view rest = row.substr(first + 1);
      rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
      if (rest.substr(0, 7) == "include") {
        const size_t open = rest.find_first_of("\"<");
        const size_t close = open == std::string_view::npos ? open : rest.find_first_of("\">", open + 1);
        if (close == std::string_view::npos) {
          *error = {line, "#include needs a file name"};
          return false;
        }
        const std::string name(rest.substr(open + 1, close - open - 1));
        std::string contents;
        // Depth counts nested files, so a file that includes itself fails at kMaxIncludeDepth and
        // does not recurse without end.
        if (depth >= kMaxIncludeDepth) {
          *error = {line, "#include nests too deeply"};
          return false;
        }
        if (!reader || !reader(name, &contents)) {
          *error = {line, "cannot open the include file \"" + name + "\""};
          return false;
        }
        // The size limit is checked against the text expanded so far plus the new file, before the
        // file is expanded in turn.
        if (out->size() + contents.size() > kMaxEffectFileSize) {
          *error = {line, "the effect is too long"};
          return false;
        }
        if (!ExpandIncludes(contents, reader, depth + 1, out, error)) return false;
        *out += "\n";
        replaced = true;
      }
    }
    if (!replaced) {
      out->append(row);
      // A newline is added only when the source had one, so an input without a final newline keeps
      // that shape.
      if (end < text.size()) out->push_back('\n');
    }
    i = end + 1;
    ++line;
  }
  return true;
}

const char* ComponentName(ValueType type) {
  switch (type) {
    case ValueType::Bool: return "bool";
    case ValueType::Int: return "int";
    default: return "float";
  }
}

}  // namespace

// Compares by ASCII case only, so "Texture" matches "TEXTURE". Strings of different lengths never
// match.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

const Annotation* Parameter::FindAnnotation(std::string_view annotationName) const {
  for (const Annotation& a : annotations)
    if (SameName(a.name, annotationName)) return &a;
  return nullptr;
}

// Unlike SameName, this compares exactly, so a parameter found by name must match case.
int EffectDescription::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return int(i);
  return -1;
}

bool ParseEffect(std::string_view text, EffectDescription* out, std::string* error, const IncludeReader& includes) {
  *out = EffectDescription{};
  ParseError failure{0, ""};
  auto fail = [&] {
    if (error) *error = (failure.line > 0 ? "line " + std::to_string(failure.line) + ": " : "") + failure.message;
    *out = EffectDescription{};
    return false;
  };
  if (text.size() > kMaxEffectFileSize) {
    failure.message = "the effect is too long";
    return fail();
  }
  std::string expanded;
  if (!ExpandIncludes(text, includes, 0, &expanded, &failure)) return fail();
  std::vector<Token> tokens;
  if (!Tokenize(expanded, &tokens, &failure)) return fail();
  try {
    Parser parser(expanded, std::move(tokens), out);
    parser.Run();
  } catch (const ParseError& e) {
    failure = e;
    return fail();
  }
  return true;
}

// Builds one stage's HLSL: a constant buffer with every numeric parameter at its packoffset, then
// each sampler at its stage's register, then the body. Vertex shaders use b1 and pixel shaders b2.
// Example: "row_major float4x4 World : packoffset(c0);".
std::string StageSource(const EffectDescription& effect, bool vertexStage) {
  std::string s;
  bool any = false;
  for (const Parameter& p : effect.parameters) {
    if (!p.IsNumeric()) continue;
    if (!any) s += std::string("cbuffer ZarvoEffectConstants : register(") + (vertexStage ? "b1" : "b2") + ") {\n";
    any = true;
    s += "  ";
    // The order is always written for matrices, so a matrix without column_major is declared
    // row_major.
    if (p.rows > 1) s += p.columnMajor ? "column_major " : "row_major ";
    s += ComponentName(p.type);
    if (p.rows > 1) s += std::to_string(p.rows) + "x" + std::to_string(p.columns);
    else if (p.columns > 1) s += std::to_string(p.columns);
    s += " " + p.name;
    if (p.elements > 0) s += "[" + std::to_string(p.elements) + "]";
    s += " : packoffset(c" + std::to_string(p.firstRegister) + ");\n";
  }
  if (any) s += "};\n";
  for (const Sampler& sampler : effect.samplers) {
    const char* type = sampler.type == ValueType::SamplerCube ? "samplerCUBE"
                       : sampler.type == ValueType::Sampler3D ? "sampler3D"
                       : sampler.type == ValueType::Sampler1D ? "sampler1D"
                                                              : "sampler2D";
    s += std::string(type) + " " + sampler.name + " : register(s" + std::to_string(sampler.stage) + ");\n";
  }
  // The declarations come before the copied body, so the functions in the body can use the
  // parameters and samplers.
  s += effect.hlslBody;
  return s;
}

}  // namespace zarvo::effects
