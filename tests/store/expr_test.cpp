#include "Expr.h"
#include "KeyCodec.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace addrova::store;

namespace {

// A hand-made record layout covering every field type the evaluator reads.
std::vector<Field> makeFields() {
    struct Def {
        const char* name;
        char type;
        uint16_t width;
        uint8_t dec;
        int nullBit;
    };
    const Def defs[] = {
        {"LNAME", 'C', 30, 0, -1},  {"FNAME", 'C', 30, 0, -1},     {"CITY", 'C', 20, 0, -1},
        {"AMOUNT", 'N', 10, 2, -1}, {"QTY", 'I', 4, 0, -1},        {"PRICE", 'B', 8, 2, -1},
        {"BAL", 'Y', 8, 4, -1},     {"ISDEL", 'L', 1, 0, -1},      {"BIRTH", 'D', 8, 0, -1},
        {"STAMP", 'T', 8, 0, -1},   {"NOTES", 'M', 4, 0, -1},      {"NICK", 'C', 10, 0, 0},
        {"SCORE", 'N', 5, 0, 1},    {"MEMO2", 'M', 4, 0, 2},       {"CODE", 'V', 6, 0, -1},
        {"VCODE", 'V', 6, 0, 4},    {"_NullFlags", '0', 1, 0, -1},
    };
    std::vector<Field> out;
    uint32_t off = 1;
    for (const Def& d : defs) {
        Field f;
        f.name = d.name;
        f.type = d.type;
        f.width = d.width;
        f.decimals = d.dec;
        f.offset = off;
        f.nullBit = d.nullBit;
        off += d.width;
        if (f.name == "VCODE") f.varBit = 3;
        out.push_back(f);
    }
    return out;
}

class Memos : public MemoSource {
  public:
    std::map<std::string, std::string> text;  // by field name
    std::string_view memoText(const uint8_t*, const Field& field) override { return text[field.name]; }
};

class ExprTest : public ::testing::Test {
  protected:
    std::vector<Field> fields = makeFields();
    std::vector<uint8_t> rec;
    Memos memos;
    RecordContext ctx;

    void SetUp() override {
        size_t len = 1;
        for (const Field& f : fields) len += f.width;
        rec.assign(len, ' ');
        setText("LNAME", "Smith");
        setText("FNAME", "John");
        setText("CITY", "M\xFCnchen");
        setText("AMOUNT", "   1234.50");
        setInt32("QTY", -7);
        setDouble("PRICE", 2.5);
        setInt64("BAL", 123456);  // 12.3456
        setText("ISDEL", "F");
        setText("BIRTH", "19700315");
        setInt32("STAMP", int32_t(julianDay(2024, 1, 31)));
        setInt32("STAMP", 45296000, 4);  // 12:34:56
        setText("NICK", "Bob");
        setText("SCORE", "   42");
        setText("CODE", "AB12");
        rec[field("_NullFlags").offset] = 0x07;  // NICK, SCORE and MEMO2 are NULL
        memos.text["NOTES"] = "Likes cats and dogs";
        memos.text["MEMO2"] = "hidden";
        ctx.record = rec.data();
        ctx.recno = 42;
        ctx.memo = &memos;
    }

    const Field& field(const char* name) const {
        for (const Field& f : fields)
            if (f.name == name) return f;
        throw std::runtime_error(name);
    }
    void setText(const char* name, const std::string& v) {
        const Field& f = field(name);
        std::memset(&rec[f.offset], ' ', f.width);
        std::memcpy(&rec[f.offset], v.data(), std::min<size_t>(v.size(), f.width));
    }
    void setInt32(const char* name, int32_t v, size_t at = 0) {
        uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i) rec[field(name).offset + at + i] = uint8_t(u >> (8 * i));
    }
    void setInt64(const char* name, int64_t v) {
        uint64_t u = uint64_t(v);
        for (int i = 0; i < 8; ++i) rec[field(name).offset + i] = uint8_t(u >> (8 * i));
    }
    void setDouble(const char* name, double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        setInt64(name, int64_t(u));
    }

    Expression compile(const std::string& text) { return Expression::compile(text, fields); }

    // The value of an expression as text: Character as is, numbers with %.10g, .T./.F.,
    // dates as YYYY-MM-DD (or "{}" when empty).
    std::string show(const std::string& text) {
        Expression e = compile(text);
        switch (e.type()) {
            case ValueType::Character:
                return std::string(e.evalString(ctx));
            case ValueType::Logical:
                return e.evalLogical(ctx) ? ".T." : ".F.";
            case ValueType::Numeric: {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.10g", e.evalNumber(ctx));
                return buf;
            }
            case ValueType::Date: {
                double jd = e.evalNumber(ctx);
                if (jd == 0) return "{}";
                int y, m, d;
                civilFromJulian(long(jd), y, m, d);
                char buf[32];
                std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
                return buf;
            }
        }
        return "?";
    }

    std::vector<uint8_t> key(const std::string& text, size_t keyLen) {
        std::vector<uint8_t> out(keyLen + 4, 0xAA);  // guard bytes after the key
        compile(text).evalKey(ctx, out.data(), keyLen);
        for (size_t i = keyLen; i < out.size(); ++i) EXPECT_EQ(out[i], 0xAA) << text << " wrote past its key";
        out.resize(keyLen);
        return out;
    }
};

std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

struct Case {
    const char* expr;
    const char* want;
};

TEST_F(ExprTest, CharacterFunctions) {
    const Case cases[] = {
        {"TRIM(LNAME)", "Smith"},
        {"UPPER(TRIM(LNAME))", "SMITH"},
        {"lower(trim(LNAME))", "smith"},
        {"UPPER('\xE0\xE9\xF7\xFE\xFF\xB5z')", "\xC0\xC9\xF7\xDE\xFF\xB5Z"},
        {"LOWER('\xC0\xC9\xD7\xDE\xDF\x8AZ')", "\xE0\xE9\xD7\xFE\xDF\x8Az"},
        {"UPPER(TRIM(CITY))", "M\xDCNCHEN"},
        {"LEFT(LNAME, 3)", "Smi"},
        {"LEFT(LNAME, 0)", ""},
        {"LEFT(LNAME, -2)", ""},
        {"LEFT('abc', 10)", "abc"},
        {"RIGHT(TRIM(LNAME), 2)", "th"},
        {"RIGHT('abc', 5)", "abc"},
        {"SUBSTR(LNAME, 2, 3)", "mit"},
        {"SUBSTR('abcdef', 3)", "cdef"},
        {"SUBSTR('abc', 5)", ""},
        {"SUBSTR('abc', 3, 10)", "c"},
        {"SUBSTR('abc', 0, 2)", "ab"},
        {"SUBS('abcdef', 2, 2)", "bc"},
        {"LTRIM('  a  ')", "a  "},
        {"RTRIM('  a  ')", "  a"},
        {"ALLTRIM('  a b  ')", "a b"},
        {"ALLT('   ')", ""},
        {"SPACE(3)", "   "},
        {"SPACE(-1)", ""},
        {"SPACE(QTY + 9)", "  "},
        {"IIF(ISDEL, 'yes', 'no')", "no"},
        {"IIF(!ISDEL, LEFT(FNAME, 2), 'x')", "Jo"},
        {"PADL('7', 3, '0')", "007"},
        {"PADR('ab', 4)", "ab  "},
        {"PADC('ab', 6, '*')", "**ab**"},
        {"PADL('abcdef', 3)", "abc"},
        {"CHR(65) + CHR(322)", "AB"},
        {"TRIM(CODE)", "AB12"},
        {"CODE", "AB12  "},
        {"NOTES", "Likes cats and dogs"},
        {"UPPER(LEFT(NOTES, 5))", "LIKES"},
        {"MEMO2", ""},           // NULL
        {"NICK", "          "},  // NULL: blanks of its width
    };
    for (const Case& c : cases) EXPECT_EQ(show(c.expr), c.want) << c.expr;
}

TEST_F(ExprTest, SoundexAndDifference) {
    const Case cases[] = {
        {"SOUNDEX('Robert')", "R163"},
        {"SOUNDEX('Rupert')", "R163"},
        {"SOUNDEX('Ashcraft')", "A261"},  // S and C across H count once
        {"SOUNDEX('Tymczak')", "T522"},
        {"SOUNDEX('Pfister')", "P236"},   // F has the first letter's code
        {"SOUNDEX('Smith')", "S530"},
        {"SOUNDEX('smyth  ')", "S530"},
        {"SOUNDEX('Lee')", "L000"},
        {"SOUNDEX(\"  o'Neil\")", "O540"},
        {"SOUNDEX('')", "0000"},
        {"SOUNDEX('12 ')", "0000"},
        {"SOUNDEX(LNAME)", "S530"},
        {"SOUN(TRIM(FNAME)) + '|'", "J500|"},
        {"STR(DIFFERENCE('Smith', 'Smythe'), 1)", "4"},
        {"STR(DIFFERENCE('Robert', 'Rubin'), 1)", "2"},
        {"STR(DIFFERENCE('Lee', 'Xu'), 1)", "3"},
        {"STR(DIFF(LNAME, 'Ashcraft'), 1)", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(show(c.expr), c.want) << c.expr;
    EXPECT_EQ(compile("SOUNDEX(LNAME)").length(), 4u);
    EXPECT_EQ(soundex("Tymczak"), "T522");
    EXPECT_THROW(compile("SOUNDEX(3)"), ExprError);
    EXPECT_THROW(compile("DIFFERENCE('a')"), ExprError);
}

TEST_F(ExprTest, Concatenation) {
    const Case cases[] = {
        {"'ab' + 'cd'", "abcd"},
        {"'ab  ' - 'cd'", "abcd  "},
        {"'a ' - 'b ' - 'c'", "abc  "},
        {"'a ' + 'b ' - 'c'", "a bc "},
        {"'a ' - ('b ' + 'c')", "ab c "},
        {"('x' + 'y') + ('z' + 'w')", "xyzw"},
        {"'   ' - 'x'", "x   "},
        {"TRIM(LNAME) + ', ' + TRIM(FNAME)", "Smith, John"},
        {"LEFT(LNAME - FNAME, 12)", "SmithJohn   "},
    };
    for (const Case& c : cases) EXPECT_EQ(show(c.expr), c.want) << c.expr;
}

TEST_F(ExprTest, StrAndDates) {
    const Case cases[] = {
        {"STR(42)", "        42"},
        {"STR(3.14159, 6, 2)", "  3.14"},
        {"STR(-1.5)", "        -2"},
        {"STR(2.5, 3)", "  3"},
        {"STR(2.675, 5, 2)", " 2.68"},
        {"STR(0.5, 4, 2)", "0.50"},
        {"STR(0.05, 5, 2)", " 0.05"},
        {"STR(-0.001, 5, 2)", " 0.00"},
        {"STR(9.99, 4, 1)", "10.0"},
        {"STR(123.456, 5, 2)", "123.5"},  // decimals give way first
        {"STR(123.456, 4, 2)", " 123"},
        {"STR(123456, 4)", "****"},
        {"STR(-123, 3)", "***"},
        {"STR(1000000000 * 1000000000, 6)", "******"},
        {"STR(AMOUNT, 10, 2)", "   1234.50"},
        {"STR(AMOUNT, 6)", "  1235"},
        {"STR(QTY, 3)", " -7"},
        {"STR(7, 0)", ""},
        {"STR(5, 6, 2)", "  5.00"},
        {"STR(0, 4, 1)", " 0.0"},
        {"STR(-0, 2)", " 0"},
        {"STR(123456789012345, 15)", "123456789012345"},
        {"STR(99999, 5, 2)", "99999"},
        {"STR(1/3, 8, 5)", " 0.33333"},
        {"DTOS(BIRTH)", "19700315"},
        {"DTOS({})", "        "},
        {"DTOS(BIRTH + 17)", "19700401"},
        {"DTOS(17 + BIRTH)", "19700401"},
        {"DTOS(BIRTH - 15)", "19700228"},
        {"DTOS(STAMP)", "20240131"},
        {"DTOS({^2024-02-28} + 1)", "20240229"},
        {"DTOS({03/01/2023})", "20230301"},
        {"DTOS(MAX(BIRTH, {^1999-12-31}))", "19991231"},
    };
    for (const Case& c : cases) EXPECT_EQ(show(c.expr), c.want) << c.expr;
}

TEST_F(ExprTest, Numbers) {
    const Case cases[] = {
        {"AMOUNT", "1234.5"},
        {"QTY", "-7"},
        {"PRICE * 2", "5"},
        {"BAL", "12.3456"},
        {"2 + 3 * 4", "14"},
        {"(2 + 3) * 4", "20"},
        {"2 - 3 - 4", "-5"},
        {"-2 * -3", "6"},
        {"- -2", "2"},
        {"+2", "2"},
        {"10 / 4", "2.5"},
        {"7 % 3", "1"},
        {"-7 % 3", "2"},
        {"7 % -3", "-2"},
        {".5 + 1.", "1.5"},
        {"LEN(LNAME)", "30"},
        {"LEN(TRIM(LNAME))", "5"},
        {"LEN(NOTES)", "19"},
        {"LEN(LNAME + FNAME)", "60"},
        {"VAL(' 12.5abc')", "12.5"},
        {"VAL('-3')", "-3"},
        {"VAL('+4.25')", "4.25"},
        {"VAL('x')", "0"},
        {"VAL('')", "0"},
        {"VAL('1e3')", "1000"},
        {"VAL('nan')", "0"},
        {"VAL('12345678901234567890')", "1.23456789e+19"},
        {"RECNO()", "42"},
        {"Recno()", "42"},
        {"BIRTH - {^1970-03-01}", "14"},
        {"{^2024-03-01} - {^2024-02-01}", "29"},
        {"INT(-2.7)", "-2"},
        {"ABS(QTY)", "7"},
        {"ROUND(2.675, 2)", "2.68"},
        {"ROUND(-2.5, 0)", "-3"},
        {"ROUND(1250, -2)", "1300"},
        {"AT('b', 'abcb')", "2"},
        {"AT('', 'abc')", "0"},
        {"ASC('A')", "65"},
        {"ASC('')", "0"},
        {"YEAR(BIRTH) * 10000 + MONTH(BIRTH) * 100 + DAY(BIRTH)", "19700315"},
        {"YEAR({})", "0"},
        {"MIN(QTY, 3)", "-7"},
        {"BIRTH", "1970-03-15"},
        {"{}", "{}"},
        {"SCORE", "0"},  // NULL
    };
    for (const Case& c : cases) EXPECT_EQ(show(c.expr), c.want) << c.expr;
}

TEST_F(ExprTest, LogicalOperatorsAndPrecedence) {
    const Case cases[] = {
        {".T. .AND. .F.", ".F."},
        {".t. .or. .f.", ".T."},
        {".T. or .F. and .F.", ".T."},  // AND binds tighter
        {".T. OR .F. AND .F.", ".T."},
        {"(.T. .OR. .F.) .AND. .F.", ".F."},
        {"NOT .F.", ".T."},
        {".not..f.", ".T."},
        {"!ISDEL", ".T."},
        {"! ! ISDEL", ".F."},
        {".NOT. 1 = 2", ".T."},  // .NOT. is below the comparisons
        {"!QTY < 0 .AND. .T.", ".F."},
        {"ISDEL.and.ISDEL", ".F."},
        {"ISDEL.or..Y.", ".T."},
        {".N.", ".F."},
        {"1 = 1.0", ".T."},
        {"2 >= 3", ".F."},
        {"QTY < 0", ".T."},
        {"QTY # -7", ".F."},
        {"BIRTH > {^1970-03-14}", ".T."},
        {"BIRTH = {^1970-03-15}", ".T."},
        {".T. = .T.", ".T."},
        {".F. < .T.", ".T."},
        {"ISDEL <> .T.", ".T."},
        {"DELETED()", ".F."},
        {".NOT.DELETED()", ".T."},
        {"DELE()", ".F."},
        {"'it' $ 'Smith'", ".T."},
        {"'IT' $ 'Smith'", ".F."},
        {"'' $ 'abc'", ".F."},
        {"'x' $ ''", ".F."},
        {"'cats' $ NOTES", ".T."},
        {"'Smith' $ LNAME", ".T."},
        {"LNAME $ 'Smith'", ".F."},
        {"EMPTY(LNAME)", ".F."},
        {"EMPTY('  ')", ".T."},
        {"EMPTY('')", ".T."},
        {"EMPTY(0)", ".T."},
        {"EMPTY(QTY)", ".F."},
        {"EMPTY({})", ".T."},
        {"EMPTY(BIRTH)", ".F."},
        {"EMPTY(.F.)", ".T."},
        {"EMPTY(NOTES)", ".F."},
        {"EMPTY(MEMO2)", ".T."},
        {"EMPTY(NICK)", ".T."},
        {"EMPTY(SCORE)", ".T."},
        {"IIF(QTY > 0, .F., .T.)", ".T."},
    };
    for (const Case& c : cases) EXPECT_EQ(show(c.expr), c.want) << c.expr;
}

TEST_F(ExprTest, AliasQualifiedAndCaseInsensitiveNames) {
    const Case cases[] = {
        {"CUSTOMER->LNAME = 'Smith'", ".T."},
        {"field->lname = 'Smith'", ".T."},
        {"FIELD -> LName = 'Smith'", ".T."},
        {"Customer.LNAME = 'Smi'", ".T."},
        {"c.lname + c.fname = 'Smith                         John'", ".T."},
        {"upper(customer->lname) = 'SMITH'", ".T."},
        {"UpPeR(LnAmE) = 'SMITH'", ".T."},
    };
    for (const Case& c : cases) EXPECT_EQ(show(c.expr), c.want) << c.expr;
}

TEST_F(ExprTest, CharacterComparisonWithExactOffAndOn) {
    struct Cmp {
        const char* expr;
        bool off, on;
    };
    const Cmp cases[] = {
        {"'Smith' = 'Smi'", true, false},
        {"'Smi' = 'Smith'", false, false},
        {"'abc' = ''", true, false},
        {"'' = 'abc'", false, false},
        {"'' = ''", true, true},
        {"'abc' = 'abc  '", false, true},
        {"'abc  ' = 'abc'", true, true},
        {"'abc' == 'abc  '", false, false},
        {"'abc' == 'abc'", true, true},
        {"'abc' == 'ab'", false, false},
        {"'Smith' <> 'Smi'", false, true},
        {"'Smith' # 'Smi'", false, true},
        {"'Smith' != 'Smi'", false, true},
        {"'abd' > 'abc'", true, true},
        {"'abc' < 'abd'", true, true},
        {"'Smith' < 'Sm'", false, false},
        {"'Smith' <= 'Sm'", true, false},
        {"'Smith' >= 'Sm'", true, true},
        {"'Smith' > 'Sm'", false, true},
        {"'ab' < 'abc'", true, true},
        {"'a\x01' < 'a'", false, true},  // blank padding: 0x01 sorts before ' '
        {"'\xE9' > 'z'", true, true},    // unsigned bytes
        {"LNAME = 'Smith'", true, true},
        {"'Smith' = LNAME", false, true},
        {"UPPER(LNAME) = 'SM'", true, false},
        {"UPPER(LNAME) = 'SMITH' .AND. !ISDEL", true, true},
    };
    for (const Cmp& c : cases) {
        ctx.exact = false;
        EXPECT_EQ(show(c.expr), c.off ? ".T." : ".F.") << c.expr << " (exact off)";
        ctx.exact = true;
        EXPECT_EQ(show(c.expr), c.on ? ".T." : ".F.") << c.expr << " (exact on)";
    }
}

TEST_F(ExprTest, TypesAndLengths) {
    struct Len {
        const char* expr;
        ValueType type;
        size_t length;
    };
    const Len cases[] = {
        {"UPPER(LNAME)+UPPER(FNAME)", ValueType::Character, 60},
        {"UPPER(LNAME-FNAME)", ValueType::Character, 60},
        {"DTOS(BIRTH)", ValueType::Character, 8},
        {"STR(AMOUNT,6)", ValueType::Character, 6},
        {"STR(AMOUNT)", ValueType::Character, 10},
        {"STR(AMOUNT, 2 * 4, 2)", ValueType::Character, 8},
        {"STR(AMOUNT, QTY)", ValueType::Character, 255},
        {"LEFT(LNAME, 4)", ValueType::Character, 4},
        {"LEFT(LNAME, 40)", ValueType::Character, 30},
        {"LEFT(LNAME, QTY)", ValueType::Character, 30},
        {"RIGHT(LNAME, 3)", ValueType::Character, 3},
        {"SUBSTR(LNAME, 2, 3)", ValueType::Character, 3},
        {"SUBSTR(LNAME, 28)", ValueType::Character, 3},
        {"SUBSTR(LNAME, 40)", ValueType::Character, 0},
        {"SUBSTR(LNAME, QTY, 5)", ValueType::Character, 5},
        {"TRIM(LNAME)", ValueType::Character, 30},
        {"ALLTRIM(LNAME) + 'x'", ValueType::Character, 31},
        {"IIF(ISDEL, LNAME, CITY)", ValueType::Character, 30},
        {"SPACE(5)", ValueType::Character, 5},
        {"SPACE(QTY)", ValueType::Character, 254},
        {"PADL(CITY, 25)", ValueType::Character, 25},
        {"CODE", ValueType::Character, 6},
        {"COTACAO->LNAME + DTOS(COTACAO->BIRTH)", ValueType::Character, 38},
        {"AMOUNT", ValueType::Numeric, 8},
        {"LEN(LNAME)", ValueType::Numeric, 8},
        {"BIRTH + 1", ValueType::Date, 8},
        {"BIRTH - BIRTH", ValueType::Numeric, 8},
        {"STAMP", ValueType::Date, 8},
        {"ISDEL", ValueType::Logical, 1},
        {"LNAME = 'x'", ValueType::Logical, 1},
    };
    for (const Len& c : cases) {
        Expression e = compile(c.expr);
        EXPECT_TRUE(e.valid());
        EXPECT_EQ(e.text(), c.expr);
        EXPECT_EQ(int(e.type()), int(c.type)) << c.expr;
        EXPECT_EQ(e.length(), c.length) << c.expr;
    }
}

TEST_F(ExprTest, Keys) {
    EXPECT_EQ(key("UPPER(LNAME)+UPPER(FNAME)", 60),
              bytes("SMITH" + std::string(25, ' ') + "JOHN" + std::string(26, ' ')));
    EXPECT_EQ(key("UPPER(LNAME-FNAME)", 60), bytes("SMITHJOHN" + std::string(51, ' ')));
    EXPECT_EQ(key("DTOS(BIRTH)", 8), bytes("19700315"));
    EXPECT_EQ(key("STR(AMOUNT, 6)", 6), bytes("  1235"));
    EXPECT_EQ(key("TRIM(LNAME)", 10), bytes("Smith     "));  // padded
    EXPECT_EQ(key("LNAME", 3), bytes("Smi"));                // cut
    EXPECT_EQ(key("LNAME - FNAME", 7), bytes("SmithJo"));
    EXPECT_EQ(key("ISDEL", 1), bytes("F"));
    EXPECT_EQ(key("!ISDEL", 2), bytes("T "));

    uint8_t want[8];
    encodeDoubleKey(1234.5, want);
    EXPECT_EQ(key("AMOUNT", 8), std::vector<uint8_t>(want, want + 8));
    encodeDoubleKey(double(julianDay(1970, 3, 15)), want);
    EXPECT_EQ(key("BIRTH", 8), std::vector<uint8_t>(want, want + 8));
    encodeDoubleKey(0, want);
    EXPECT_EQ(key("{}", 8), std::vector<uint8_t>(want, want + 8));
    encodeIntKey(-7, want);
    EXPECT_EQ(key("QTY", 4), std::vector<uint8_t>(want, want + 4));
    encodeIntKey(1235, want);  // rounded
    EXPECT_EQ(key("AMOUNT", 4), std::vector<uint8_t>(want, want + 4));
    encodeIntKey(-3, want);
    EXPECT_EQ(key("-2.5", 4), std::vector<uint8_t>(want, want + 4));
    encodeIntKey(INT32_MAX, want);
    EXPECT_EQ(key("1000000 * 1000000 * 1000", 4), std::vector<uint8_t>(want, want + 4));

    // Numeric keys sort like their values.
    std::vector<uint8_t> a = key("-3.5", 8), b = key("-1", 8), c = key("0", 8), d = key("2", 8);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
}

TEST_F(ExprTest, NullFlags) {
    EXPECT_EQ(show("NICK == SPACE(10)"), ".T.");
    EXPECT_EQ(show("SCORE"), "0");
    EXPECT_EQ(key("NICK", 10), bytes(std::string(10, ' ')));

    rec[field("_NullFlags").offset] = 0;
    EXPECT_EQ(show("NICK"), "Bob       ");
    EXPECT_EQ(show("SCORE"), "42");
    EXPECT_EQ(show("MEMO2"), "hidden");
    EXPECT_EQ(show("EMPTY(NICK)"), ".F.");

    // Only its own bit counts.
    rec[field("_NullFlags").offset] = 0x02;
    EXPECT_EQ(show("TRIM(NICK)"), "Bob");
    EXPECT_EQ(show("SCORE"), "0");

    // A nullable field in a table without _NullFlags is never NULL.
    std::vector<Field> noFlags(fields.begin(), fields.end() - 1);
    Expression e = Expression::compile("NICK", noFlags);
    rec[field("_NullFlags").offset] = 0xFF;
    EXPECT_EQ(e.evalString(ctx), "Bob       ");
}

TEST_F(ExprTest, VarcharLengthFlag) {
    const Field& v = field("VCODE");
    uint8_t& flags = rec[field("_NullFlags").offset];
    std::memcpy(&rec[v.offset], "AB\0\0\0\x02", 6);
    flags = 0x08;  // shorter than its width: the length is in the last byte
    EXPECT_EQ(show("VCODE"), "AB    ");
    EXPECT_EQ(show("VCODE + '|'"), "AB    |");
    EXPECT_EQ(key("VCODE", 8), bytes("AB      "));
    EXPECT_EQ(key("VCODE", 1), bytes("A"));
    rec[v.offset + 5] = 200;  // a length past the field is cut to it
    EXPECT_EQ(show("VCODE"), std::string("AB\0\0\0 ", 6));
    flags = 0x18;  // NULL
    EXPECT_EQ(show("VCODE"), "      ");
    flags = 0;  // full width: all six bytes are the value
    std::memcpy(&rec[v.offset], "ABCDEF", 6);
    EXPECT_EQ(show("VCODE"), "ABCDEF");
    EXPECT_EQ(compile("VCODE").length(), 6u);
}

TEST_F(ExprTest, RawFieldValues) {
    struct Raw {
        const char* field;
        std::string bytes;
        const char* expr;
        const char* want;
    };
    auto le = [](uint64_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(uint8_t(v >> (8 * i)));
        return s;
    };
    double neg = -0.25;
    uint64_t negBits;
    std::memcpy(&negBits, &neg, 8);
    const Raw cases[] = {
        {"AMOUNT", "  -12.50  ", "AMOUNT", "-12.5"},
        {"AMOUNT", "          ", "AMOUNT", "0"},
        {"AMOUNT", "**********", "AMOUNT", "0"},
        {"AMOUNT", "+3", "AMOUNT", "3"},
        {"AMOUNT", "1.5E3", "AMOUNT", "1500"},
        {"AMOUNT", "0.1", "AMOUNT = 0.1", ".T."},
        {"AMOUNT",
         std::string("\0\0\0\0\0\0\0\0\0"
                     "5",
                     10),
         "AMOUNT", "5"},
        {"QTY", le(0x80000000u, 4), "QTY", "-2147483648"},
        {"BAL", le(uint64_t(-123456), 8), "BAL", "-12.3456"},
        {"PRICE", le(negBits, 8), "PRICE", "-0.25"},
        {"ISDEL", "T", "ISDEL", ".T."},
        {"ISDEL", "y", "ISDEL", ".T."},
        {"ISDEL", "?", "ISDEL", ".F."},
        {"ISDEL", " ", "ISDEL", ".F."},
        {"BIRTH", "20240230", "EMPTY(BIRTH)", ".T."},
        {"BIRTH", "2024-1-1", "DTOS(BIRTH)", "        "},
        {"BIRTH", "        ", "BIRTH", "{}"},
        {"BIRTH", "00000000", "BIRTH", "{}"},
        {"STAMP", std::string(8, '\0'), "EMPTY(STAMP)", ".T."},
    };
    for (const Raw& c : cases) {
        SetUp();
        const Field& f = field(c.field);
        std::memset(&rec[f.offset], ' ', f.width);
        std::memcpy(&rec[f.offset], c.bytes.data(), std::min<size_t>(c.bytes.size(), f.width));
        EXPECT_EQ(show(c.expr), c.want) << c.expr << " on " << c.field;
    }
}

TEST_F(ExprTest, RecordStateAndMemoSource) {
    rec[0] = '*';
    EXPECT_EQ(show("DELETED()"), ".T.");
    EXPECT_EQ(show("deleted() .and. !ISDEL"), ".T.");
    ctx.recno = 7;
    EXPECT_EQ(show("RECNO() + 1"), "8");

    ctx.memo = nullptr;  // no memo file: memo fields read as empty
    EXPECT_EQ(show("NOTES"), "");
    EXPECT_EQ(show("EMPTY(NOTES)"), ".T.");
    EXPECT_EQ(show("'cats' $ NOTES"), ".F.");

    // Memo text longer than what copying nodes keep is cut there, not overrun.
    ctx.memo = &memos;
    memos.text["NOTES"] = std::string(100000, 'a') + "Z";
    EXPECT_EQ(show("LEN(NOTES)"), "100001");
    EXPECT_EQ(show("'Z' $ NOTES"), ".T.");
    EXPECT_EQ(show("LEN(UPPER(NOTES))"), "65536");
    EXPECT_EQ(show("LEN(NOTES + 'x')"), "65537");
}

TEST_F(ExprTest, ViewsStayValidUntilTheNextEvaluation) {
    Expression e = compile("UPPER(TRIM(FNAME)) + '/' + TRIM(LNAME)");
    std::string_view a = e.evalString(ctx);
    EXPECT_EQ(a, "JOHN/Smith");
    setText("FNAME", "Al");
    EXPECT_EQ(e.evalString(ctx), "AL/Smith");

    // Moving keeps the compiled buffers working.
    Expression moved = std::move(e);
    EXPECT_FALSE(e.valid());
    EXPECT_EQ(moved.evalString(ctx), "AL/Smith");
}

TEST_F(ExprTest, WrongUse) {
    Expression none;
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.text(), "");
    EXPECT_THROW(none.evalLogical(ctx), Error);

    Expression text = compile("LNAME");
    EXPECT_THROW(text.evalLogical(ctx), Error);
    EXPECT_THROW(text.evalNumber(ctx), Error);
    EXPECT_THROW(compile("QTY").evalString(ctx), Error);

    RecordContext empty;
    EXPECT_THROW(text.evalString(empty), Error);
    EXPECT_EQ(compile("1 + 2").evalNumber(empty), 3);  // constants need no record
}

TEST_F(ExprTest, CompileErrors) {
    struct Bad {
        const char* expr;
        size_t pos;
        const char* near;
        const char* cause;  // part of the message
    };
    const Bad cases[] = {
        {"", 1, "", "empty"},
        {"   ", 1, "", "empty"},
        {"\"a\" + 1", 5, "+", "type mismatch"},
        {"UPPER(1)", 1, "UPPER", "type mismatch"},
        {".T. $ \"x\"", 5, "$", "type mismatch"},
        {"1 .AND. .T.", 3, ".AND.", "logical"},
        {"ISDEL .and. LNAME", 7, ".and.", "logical"},
        {"ISDEL OR 1", 7, "OR", "logical"},
        {"!LNAME", 1, "!", "logical"},
        {"-'a'", 1, "-", "type mismatch"},
        {"LNAME * 2", 7, "*", "numeric"},
        {"BIRTH + BIRTH", 7, "+", "type mismatch"},
        {"1 - BIRTH", 3, "-", "type mismatch"},
        {"LNAME = 1", 7, "=", "compare"},
        {"DTOS(LNAME)", 1, "DTOS", "date"},
        {"IIF(.T., 1, 'a')", 1, "IIF", "branches"},
        {"IIF(1, 2, 3)", 1, "IIF", "type mismatch"},
        {"STR('1')", 1, "STR", "type mismatch"},
        {"LNAME = ", 9, "", "end"},
        {"ISDEL .AND.", 12, "", "end"},
        {"LNAME LNAME", 7, "LNAME", "after"},
        {"(1 + 2", 7, "", "')'"},
        {"1 + 2)", 6, ")", "after"},
        {"NOSUCH = 1", 1, "NOSUCH", "unknown field"},
        {"A->NOSUCH", 4, "NOSUCH", "unknown field"},
        {"A->", 4, "", "field name"},
        {"A->1", 4, "1", "field name"},
        {"FOO(1)", 1, "FOO", "unknown function"},
        {"UPP(LNAME)", 1, "UPP", "unknown function"},
        {"UPPER(LNAME, 1)", 1, "UPPER", "argument"},
        {"DELETED(1)", 1, "DELETED", "takes 0 arguments"},
        {"RECNO(5)", 1, "RECNO", "takes 0 arguments"},
        {"SUBSTR(LNAME)", 1, "SUBSTR", "argument"},
        {"1 = 2 = 3", 7, "=", "chained"},
        {"'a' < 'b' $ 'c'", 11, "$", "chained"},
        {"\"abc", 1, "\"abc", "unterminated"},
        {"[abc", 1, "[abc", "unterminated"},
        {"LNAME @ 1", 7, "@", "unexpected character"},
        {"2 ^ 3", 3, "^", "unexpected character"},
        {".X.", 1, ".", "unexpected"},
        {"ISDEL.", 6, ".", "unexpected"},
        {"{^2024-02-30}", 1, "{^2024-02-30}", "invalid date"},
        {"{2024}", 1, "{2024}", "invalid date"},
        {"1,2", 2, ",", "after"},
        {"()", 2, ")", "unexpected"},
    };
    for (const Bad& c : cases) {
        try {
            compile(c.expr);
            ADD_FAILURE() << c.expr << " compiled";
        } catch (const ExprError& e) {
            EXPECT_EQ(e.position(), c.pos) << c.expr << ": " << e.what();
            EXPECT_EQ(e.near(), c.near) << c.expr << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << c.expr << ": " << e.what();
        }
    }
}

// Arithmetic without a value is an error, never a number made up; the message names the cause.
TEST_F(ExprTest, DivisionByZeroAndOverflowFail) {
    std::string big = "1" + std::string(300, '0');
    for (const std::string& text : {std::string("1 / 0"), std::string("QTY / (QTY + 7)"), std::string("7 % 0"),
                                    std::string("QTY % (QTY + 7)"), std::string("-7.5 % 0"), big + " * " + big,
                                    big + " * 1000000000 + 1", "-" + big + " * " + big + " - 1"}) {
        Expression e = compile(text);
        try {
            e.evalNumber(ctx);
            ADD_FAILURE() << text << " gave a value";
        } catch (const Error& err) {
            std::string m = err.what();
            EXPECT_TRUE(m.find("division by zero") != std::string::npos || m.find("numeric overflow") != std::string::npos)
                << m;
        }
    }
    EXPECT_EQ(show("10 / 4"), "2.5");
    EXPECT_EQ(show(big + " / " + big), "1");
    try {
        compile("1 + 1" + std::string(400, '0'));
        ADD_FAILURE() << "a 401-digit number compiled";
    } catch (const ExprError& e) {
        EXPECT_EQ(e.position(), 5u);
        EXPECT_NE(std::string(e.what()).find("numeric overflow"), std::string::npos) << e.what();
    }
}

// Aliases: with the table's aliases given, another alias is an error; without, any alias names the table.
TEST_F(ExprTest, AliasesOfTheTable) {
    std::vector<std::string> aliases{"PEOPLE"};
    EXPECT_NO_THROW(Expression::compile("people->LNAME + FIELD->FNAME", fields, aliases));
    EXPECT_NO_THROW(Expression::compile("PEOPLE.LNAME", fields, aliases));
    try {
        Expression::compile("ZZ->LNAME", fields, aliases);
        ADD_FAILURE() << "ZZ->LNAME compiled";
    } catch (const ExprError& e) {
        EXPECT_EQ(e.position(), 1u);
        EXPECT_NE(std::string(e.what()).find("unknown alias ZZ"), std::string::npos) << e.what();
    }
    EXPECT_NO_THROW(compile("ZZ->LNAME"));
}

// An error in a long expression shows the part around the position, not all of it.
TEST_F(ExprTest, LongInputIsCutInMessages) {
    std::string text = std::string(5000, ' ') + "LNAME @ 1" + std::string(5000, ' ');
    try {
        compile(text);
        ADD_FAILURE();
    } catch (const ExprError& e) {
        std::string m = e.what();
        EXPECT_EQ(e.position(), 5007u);
        EXPECT_LT(m.size(), 250u) << m;
        EXPECT_NE(m.find("at position 5007"), std::string::npos) << m;
        EXPECT_NE(m.find("in \"...  "), std::string::npos) << m;
        EXPECT_NE(m.find(" LNAME @ 1 "), std::string::npos) << m;
        EXPECT_NE(m.find("  ...\""), std::string::npos) << m;
    }
}

TEST_F(ExprTest, AbusiveInputFailsCleanly) {
    const std::string cases[] = {
        std::string(100000, '('),
        std::string(100000, '(') + "1" + std::string(100000, ')'),
        std::string(100000, '-') + "1",
        std::string(100000, '!') + ".T.",
        "UPPER(" + std::string(50000, '(') + "LNAME",
        [] {
            std::string s = "1";
            for (int i = 0; i < 20000; ++i) s += "+1";
            return s;
        }(),
        [] {
            std::string s = ".T.";
            for (int i = 0; i < 20000; ++i) s += " .AND. .T.";
            return s;
        }(),
        [] {
            std::string s = "SPACE(1000000)";
            for (int i = 0; i < 40; ++i) s += "+UPPER(SPACE(1000000))";
            return s;
        }(),
    };
    for (const std::string& text : cases) {
        EXPECT_THROW(compile(text), ExprError) << text.substr(0, 40);
    }

    // Long but flat concatenations are fine.
    std::string s = "LNAME";
    for (int i = 0; i < 2000; ++i) s += (i % 2 ? "+LNAME" : "-FNAME");
    Expression e = compile(s);
    EXPECT_EQ(e.length(), 2001u * 30);
    EXPECT_EQ(e.evalString(ctx).size(), 2001u * 30);
    EXPECT_EQ(e.evalString(ctx).substr(0, 69), "SmithJohn" + std::string(51, ' ') + "SmithJohn");
}

// SPACE() and PADx() of a computed length hold at most 254 characters: a longer one is an error
// naming the function and the length, never a silently shorter text. A constant length may be
// longer, up to the longest text any expression holds.
TEST_F(ExprTest, LengthsAboveTheLimitFail) {
    EXPECT_EQ(show("SPACE(QTY + 261)").size(), 254u);
    EXPECT_EQ(show("PADL(LNAME, QTY + 261)").size(), 254u);
    EXPECT_EQ(show("SPACE(1000)").size(), 1000u);
    EXPECT_EQ(show("PADR('a', 300, '*')"), "a" + std::string(299, '*'));
    const struct {
        const char* expr;
        const char* cause;
    } runtime[] = {
        {"SPACE(QTY + 262)", "SPACE() length 255 is above its limit of 254"},
        {"SPACE(-QTY * 1000000)", "SPACE() length 7000000 is above its limit of 254"},
        {"PADL(LNAME, QTY + 1007)", "PADL() length 1000 is above its limit of 254"},
        {"PADR(LNAME, 255 + QTY * 0)", "PADR() length 255 is above its limit of 254"},
        {"PADC(LNAME, 300 - QTY, '*')", "PADC() length 307 is above its limit of 254"},
        {"'x' + SPACE(QTY + 300)", "SPACE() length 293 is above its limit of 254"},
    };
    for (const auto& c : runtime) {
        Expression e = compile(c.expr);
        try {
            e.evalString(ctx);
            ADD_FAILURE() << c.expr << " gave a value";
        } catch (const Error& err) {
            EXPECT_NE(std::string(err.what()).find(c.cause), std::string::npos) << c.expr << ": " << err.what();
        }
    }
    for (const char* text : {"SPACE(2000000)", "PADL('a', 1048577)"}) {
        try {
            compile(text);
            ADD_FAILURE() << text << " compiled";
        } catch (const ExprError& e) {
            EXPECT_NE(std::string(e.what()).find("is above its limit of 1048576"), std::string::npos) << e.what();
        }
    }
}

// Real tables: values read through expressions match what their writers stored.
struct DbfFile {
    std::vector<uint8_t> data;
    std::vector<Field> fields;
    uint32_t count = 0, headerLen = 0, recordLen = 0;

    explicit DbfFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
        count = data[4] | data[5] << 8 | data[6] << 16 | uint32_t(data[7]) << 24;
        headerLen = data[8] | data[9] << 8;
        recordLen = data[10] | data[11] << 8;
        uint32_t off = 1;
        int nullBit = 0;
        for (size_t p = 32; data[p] != 0x0D; p += 32) {
            Field f;
            f.name = std::string(reinterpret_cast<const char*>(&data[p]),
                                 strnlen(reinterpret_cast<const char*>(&data[p]), 11));
            f.type = char(data[p + 11]);
            f.width = data[p + 16];
            f.decimals = data[p + 17];
            f.flags = data[p + 18];
            f.offset = off;
            if (f.type != '0' && (f.flags & 0x02)) f.nullBit = nullBit++;
            off += f.width;
            fields.push_back(f);
        }
    }
    RecordContext record(uint32_t i) const {
        RecordContext c;
        c.record = &data[headerLen + size_t(i) * recordLen];
        c.recno = i + 1;
        return c;
    }
};

TEST(ExprCorpus, NorthwindProducts) {
    DbfFile t(addrova::test::corpus("infused-dbf/dbase_31.dbf"));
    ASSERT_EQ(t.count, 77u);
    Expression name = Expression::compile("TRIM(PRODUCTNAM)", t.fields);
    Expression value = Expression::compile("UNITPRICE * UNITSINSTO", t.fields);
    Expression reorder = Expression::compile("UNITSINSTO < REORDERLEV .AND. !DISCONTINU", t.fields);
    Expression id = Expression::compile("productid", t.fields);
    EXPECT_EQ(name.evalString(t.record(0)), "Chai");
    EXPECT_DOUBLE_EQ(value.evalNumber(t.record(0)), 18.0 * 39);
    EXPECT_EQ(name.evalString(t.record(4)), "Chef Anton's Gumbo Mix");
    EXPECT_DOUBLE_EQ(Expression::compile("UNITPRICE", t.fields).evalNumber(t.record(4)), 21.35);
    EXPECT_TRUE(Expression::compile("DISCONTINU", t.fields).evalLogical(t.record(4)));
    int low = 0;
    for (uint32_t i = 0; i < t.count; ++i) {
        EXPECT_EQ(id.evalNumber(t.record(i)), i + 1);
        low += reorder.evalLogical(t.record(i));
    }
    EXPECT_EQ(low, 18);  // products still sold with fewer units in stock than their reorder level
}

TEST(ExprCorpus, HarbourCompositeKey) {
    DbfFile t(addrova::test::corpus("harbour/dados/cotacao.dbf"));
    ASSERT_EQ(t.count, 2080u);
    Expression k = Expression::compile("COTACAO->CDINDX+DTOS(COTACAO->DTCOTA)", t.fields);
    ASSERT_EQ(k.length(), 10u);
    Expression v = Expression::compile("VLCOTA", t.fields);
    Expression deleted = Expression::compile("DELETED()", t.fields);
    int dels = 0;
    for (uint32_t i = 0; i < t.count; ++i) {
        RecordContext c = t.record(i);
        uint8_t key[10];
        k.evalKey(c, key, 10);
        // Valid dates: the key is the stored bytes of both fields.
        EXPECT_EQ(0, std::memcmp(key, c.record + 1, 10)) << "record " << i + 1;
        EXPECT_NEAR(
            v.evalNumber(c),
            std::strtod(std::string(reinterpret_cast<const char*>(c.record + 11), 12).c_str(), nullptr),
            1e-9);
        dels += deleted.evalLogical(c);
    }
    EXPECT_EQ(dels, 3);
}

}  // namespace
