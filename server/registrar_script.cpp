/*
 * Turns script text into a tree in three passes: Expand fills in the replacements, Tokenize splits
 * the result into words, and Parser reads the words by recursive descent. Because expansion comes
 * first, a quote or space inside a replacement text acts on the tokenizer as if the script
 * contained it. The parsing methods share one position and move it past what they accept. A
 * failure travels up as false, and ParseRegistrarScript turns it into E_FAIL.
 */
#include "server/registrar_script.h"

#include "platform/module.h"

namespace {

// Block calls itself for each level, so this bounds the stack a script can use; depths 0 to 63
// pass.
constexpr int MaxNesting = 64;

// Replacement names and the script's words compare without case, as the platform compares names.
bool SameText(const WideString& a, const WCHAR* b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

bool IsSpace(WCHAR c) { return c == WSTR(' ') || c == WSTR('\t') || c == WSTR('\r') || c == WSTR('\n'); }

// Each %NAME% replaced once; replacement texts are not scanned again.
bool Expand(const WCHAR* text, size_t length, const RegistrarReplacement* replacements, size_t count, WideString& out) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != WSTR('%')) {
            out += text[i];
            continue;
        }
        size_t end = i + 1;
        while (end < length && text[end] != WSTR('%')) ++end;
        // A '%' without a partner fails instead of passing through as text.
        if (end == length) return false;
        // In "a%X%b", i is 1 and end is 3, so the name has 3 - 1 - 1 = 1 character.
        WideString name(text + i + 1, end - i - 1);
        if (name.empty()) {
            out += WSTR('%');
        } else {
            const RegistrarReplacement* found = nullptr;
            // The search stops at the first match, so the earlier of two equal names wins.
            for (size_t r = 0; r < count && !found; ++r)
                if (SameText(name, replacements[r].name)) found = &replacements[r];
            if (!found) return false;
            out += found->text;
        }
        // Leaves i on the closing '%'; the loop's own step moves past it.
        i = end;
    }
    return true;
}

struct Token {
    // Kept because keywords and brackets count only when bare: a quoted '}' can name a key.
    bool bQuoted;
    WideString text;
};

// Words are separated by white space; a quoted word reads two quotes in a row as one.
bool Tokenize(const WideString& text, std::vector<Token>& tokens) {
    size_t i = 0;
    for (;;) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i == text.size()) return true;
        // Only a quote at the start makes a word quoted. Brackets do not separate words, so
        // `Name{` is one bare word.
        Token token{text[i] == WSTR('\''), {}};
        if (token.bQuoted) {
            for (++i;; ++i) {
                if (i == text.size()) return false;
                if (text[i] == WSTR('\'')) {
                    if (i + 1 < text.size() && text[i + 1] == WSTR('\'')) {
                        // Skips the first quote of a pair and lets the second be appended: 'it''s'
                        // gives it's.
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                }
                token.text += text[i];
            }
        } else {
            while (i < text.size() && !IsSpace(text[i])) token.text += text[i++];
        }
        tokens.push_back(std::move(token));
    }
}

class Parser {
public:
    explicit Parser(const std::vector<Token>& t) : tokens(t) {}

    bool Script(std::vector<RegistrarRoot>& roots) {
        while (position < tokens.size()) {
            RegistrarRoot root{};
            if (!RootKey(root.root) || !Is(WSTR("{"))) return false;
            ++position;
            if (!Block(root.keys, 0, false)) return false;
            roots.push_back(std::move(root));
        }
        return true;
    }

private:
    bool AtEnd() const { return position >= tokens.size(); }
    bool Is(const WCHAR* word) const {
        return !AtEnd() && !tokens[position].bQuoted && SameText(tokens[position].text, word);
    }

    bool RootKey(HKEY& root) {
        const struct {
            const WCHAR* name;
            HKEY key;
        } names[] = {
            {WSTR("HKCR"), HKEY_CLASSES_ROOT},  {WSTR("HKEY_CLASSES_ROOT"), HKEY_CLASSES_ROOT},
            {WSTR("HKCU"), HKEY_CURRENT_USER},  {WSTR("HKEY_CURRENT_USER"), HKEY_CURRENT_USER},
            {WSTR("HKLM"), HKEY_LOCAL_MACHINE}, {WSTR("HKEY_LOCAL_MACHINE"), HKEY_LOCAL_MACHINE},
        };
        for (const auto& name : names)
            if (Is(name.name)) {
                root = name.key;
                ++position;
                return true;
            }
        return false;
    }

    // A key or value name: quoted, or a bare word that is no keyword or bracket.
    bool Name(WideString& name) {
        if (AtEnd()) return false;
        const Token& token = tokens[position];
        if (!token.bQuoted && (Is(WSTR("{")) || Is(WSTR("}")) || Is(WSTR("=")))) return false;
        // An empty name would open the parent key itself, and the line would then act on the wrong
        // key.
        if (token.text.empty()) return false;
        name = token.text;
        ++position;
        return true;
    }

    // `= s 'text'`
    bool Text(WideString& text) {
        if (!Is(WSTR("="))) return false;
        ++position;
        if (!Is(WSTR("s"))) return false;
        ++position;
        if (AtEnd() || !tokens[position].bQuoted) return false;
        text = tokens[position++].text;
        return true;
    }

    // The lines up to and including the closing bracket.
    bool Block(std::vector<RegistrarLine>& lines, int depth, bool bValuesAllowed) {
        if (depth >= MaxNesting) return false;
        for (;;) {
            if (AtEnd()) return false;
            if (Is(WSTR("}"))) {
                ++position;
                return true;
            }
            RegistrarLine line;
            if (Is(WSTR("val"))) {
                // A root block passes false here and holds keys only; blocks nested in a key may
                // hold values.
                if (!bValuesAllowed) return false;
                ++position;
                line.bValue = true;
                line.bHasText = true;
                if (!Name(line.name) || !Text(line.text)) return false;
            } else {
                if (Is(WSTR("NoRemove"))) {
                    line.bNoRemove = true;
                    ++position;
                } else if (Is(WSTR("ForceRemove"))) {
                    line.bForceRemove = true;
                    ++position;
                }
                // A bare keyword at this point follows a flag, as in `NoRemove val`, or repeats
                // one. A key with such a name has to be quoted.
                if (Is(WSTR("val")) || Is(WSTR("NoRemove")) || Is(WSTR("ForceRemove")) || !Name(line.name))
                    return false;
                if (Is(WSTR("="))) {
                    line.bHasText = true;
                    if (!Text(line.text)) return false;
                }
                if (Is(WSTR("{"))) {
                    ++position;
                    if (!Block(line.lines, depth + 1, true)) return false;
                }
            }
            lines.push_back(std::move(line));
        }
    }

    // Held by reference, so the vector must outlive the parser.
    const std::vector<Token>& tokens;
    size_t position = 0;
};

}  // namespace

HRESULT ParseRegistrarScript(const WCHAR* text, size_t length, const RegistrarReplacement* replacements,
                             size_t replacementCount, std::vector<RegistrarRoot>& roots) {
    roots.clear();
    WideString expanded;
    std::vector<Token> tokens;
    if (!text || !Expand(text, length, replacements, replacementCount, expanded) || !Tokenize(expanded, tokens) ||
        !Parser(tokens).Script(roots)) {
        // Script stores each root as soon as its block is read, so an error in the second block
        // would otherwise leave the first one in the result.
        roots.clear();
        return E_FAIL;
    }
    return S_OK;
}
