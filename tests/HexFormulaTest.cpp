/*
 * Checks the te_ expression evaluator from text to number: te_compile turns a formula and its
 * bindings into a tree, te_eval computes it, te_free releases it, and te_interp goes from text to
 * value in one call. Most cases are tables of a formula with its expected value. Other tests keep
 * the tree between evaluations to see which parts were computed while compiling and which are read
 * or called afresh. The rest cover failure: a null tree, a position in the error output, NaN as
 * value, and limits on the size of a formula.
 */
#include "HexFormula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Counts the runs of countedTwice. Tests set it to 0 before compiling, so a call made during
// compilation can be told from one made by te_eval.
int calls = 0;
double countedTwice(double a) {
    ++calls;
    return 2 * a;
}
double sum3(double a, double b, double c) { return a + b + c; }
// The context is the fourth field of the binding and must point to a double that is still alive at
// each evaluation.
double scaled(void* context, double a) { return *static_cast<double*>(context) * a; }
double sum7(double a, double b, double c, double d, double e, double f, double g) {
    return a + b + c + d + e + f + g;
}

// A binding stores functions of every signature as one untyped address. The cast drops the
// parameter count, so the TE_FUNCTION or TE_CLOSURE kind beside it must match the real function.
template <typename F>
const void* fn(F* f) {
    return reinterpret_cast<const void*>(f);
}

// Compiles, evaluates and frees; NaN when the text does not compile.
double evaluate(const std::string& text, const te_binding* bindings = nullptr, int count = 0) {
    // Needs no check for failure: a null root evaluates to NaN and may be passed to te_free.
    te_node* root = te_compile(text.c_str(), bindings, count, nullptr);
    double value = te_eval(root);
    te_free(root);
    return value;
}

} // namespace

TEST(HexFormulaTest, OperatorsFollowPrecedenceAndAssociativity) {
    // Some results differ from common mathematical notation. Powers group from the left, so 2^3^2
    // is (2^3)^2 = 64, and a sign binds tighter than a power, so -2^2 is (-2)^2 = 4. A comma
    // yields its last operand, and % keeps the sign of the left one: -7%3 is -1.
    const std::vector<std::pair<std::string, double>> cases = {
        {"1+2*3", 7},     {"(1+2)*3", 9},  {"2^3^2", 64},   {"-2^2", 4},    {"10%4", 2},    {"1,2", 2},
        {"2^-1", 0.5},    {"2*-3", -6},    {"2--3", 5},     {"--2", 2},     {"+-+2", -2},   {"8/2/2", 2},
        {"10-4-3", 3},    {"1,2,3", 3},    {" 1 +\t2\n", 3}, {"1.5e2", 150}, {".5", 0.5},    {"-7%3", -1},
        {"(1,2)*3", 6},   {"2*(3+4)^2", 98},
    };
    for (const auto& [text, expected] : cases) {
        // Starts at a value that success does not give, so the 0 expected below must have been
        // written by te_interp.
        int error = -1;
        EXPECT_DOUBLE_EQ(te_interp(text.c_str(), &error), expected) << text;
        EXPECT_EQ(error, 0) << text;
    }
}

TEST(HexFormulaTest, BuiltinFunctions) {
    const double pi = 3.141592653589793;
    // A function of one argument may go without parentheses and then takes just the next operand,
    // before any power: "sqrt 16^2" is (sqrt 16)^2 = 16, not sqrt 256.
    const std::vector<std::pair<std::string, double>> cases = {
        {"log(100)", 2},      {"log10(1000)", 3}, {"ln(e)", 1},        {"ln e", 1},       {"fac 5", 120},
        {"fac(0)", 1},        {"fac(12)", 479001600},                  {"ncr(5,2)", 10},  {"npr(5,2)", 20},
        {"ncr(5,0)", 1},      {"ncr(30,15)", 155117520},               {"atan2(1,1)", pi / 4},
        {"sqrt 16", 4},       {"abs -3", 3},      {"sin x", 0},        {"floor(-1.5)", -2}, {"ceil 1.2", 2},
        {"pow(2,10)", 1024},  {"exp 0", 1},       {"cos 0", 1},        {"tanh 0", 0},     {"pi", pi},
        {"pi()", pi},         {"e", 2.718281828459045},                {"sin pi", std::sin(pi)},
        {"sqrt 16^2", 16},    {"-sqrt 4", -2},
    };
    double x = 0;
    te_binding bindings[] = {{"x", &x}};
    for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(evaluate(text, bindings, 1), expected) << text;

    // Results that grow too large become infinity instead of a wrapped number. 13! = 6227020800
    // exceeds the largest 32-bit value, 4294967295, while 12! = 479001600 in the table above is
    // still exact.
    EXPECT_TRUE(std::isinf(te_interp("fac(13)", nullptr)));
    EXPECT_TRUE(std::isinf(te_interp("fac(5000000000)", nullptr)));
    EXPECT_TRUE(std::isinf(te_interp("ncr(40,20)", nullptr)));
    // Arguments outside the domain give NaN, which equals nothing, itself included, hence isnan
    // instead of a comparison.
    for (const char* text : {"ncr(2,3)", "npr(2,3)", "fac(-1)", "ncr(-1,0)", "fac(0/0)", "ncr(0/0,1)", "0/0"}) {
        EXPECT_TRUE(std::isnan(te_interp(text, nullptr))) << text;
    }
    EXPECT_TRUE(std::isinf(te_interp("1/0", nullptr)));
}

TEST(HexFormulaTest, BoundVariablesAreReadAtEachEvaluation) {
    double h = 3;
    double t = 0;
    te_binding bindings[] = {{"t", &t}, {"h", &h}};
    int error = -1;
    te_node* tree = te_compile("h*h+1", bindings, 2, &error);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(error, 0);
    // h is read through its address, so the tree must not fold to a constant; if it did, the
    // second evaluation would still give 10.
    EXPECT_NE(tree->kind & 0x1F, TE_CONSTANT);
    EXPECT_DOUBLE_EQ(te_eval(tree), 10);
    // The same tree now gives 4*4+1 = 17. Because it holds the address of h, the variable must
    // outlive the tree.
    h = 4;
    EXPECT_DOUBLE_EQ(te_eval(tree), 17);
    te_free(tree);

    // The first binding of a name wins over later ones and over built-ins.
    double first = 1, second = 2;
    te_binding shadowing[] = {{"pi", &first}, {"pi", &second}};
    EXPECT_DOUBLE_EQ(evaluate("pi", shadowing, 2), 1);
}

TEST(HexFormulaTest, ConstantPartsFoldAndImpureCallsDoNot) {
    te_node* folded = te_compile("pi*2+sqrt(16)", nullptr, 0, nullptr);
    ASSERT_NE(folded, nullptr);
    // The root itself has become the constant and its operands are gone, so evaluating it calls no
    // function.
    EXPECT_EQ(folded->kind, TE_CONSTANT);
    EXPECT_TRUE(folded->children.empty());
    EXPECT_DOUBLE_EQ(te_eval(folded), 2 * 3.141592653589793 + 4);
    te_free(folded);

    // One function under two names, differing in TE_FLAG_PURE alone, so any difference in the call
    // count comes from that flag.
    te_binding bindings[] = {{"twice", fn(countedTwice), TE_FUNCTION1}, {"puretwice", fn(countedTwice), TE_FUNCTION1 | TE_FLAG_PURE}};
    calls = 0;
    te_node* impure = te_compile("twice 3", bindings, 2, nullptr);
    ASSERT_NE(impure, nullptr);
    // The argument is constant, yet without the pure flag the call has to wait for te_eval, which
    // then makes it once per evaluation.
    EXPECT_EQ(calls, 0);
    EXPECT_DOUBLE_EQ(te_eval(impure), 6);
    EXPECT_DOUBLE_EQ(te_eval(impure), 6);
    EXPECT_EQ(calls, 2);
    te_free(impure);

    calls = 0;
    te_node* pure = te_compile("puretwice 3", bindings, 2, nullptr);
    ASSERT_NE(pure, nullptr);
    EXPECT_EQ(calls, 1); // computed once while compiling
    EXPECT_DOUBLE_EQ(te_eval(pure), 6);
    EXPECT_EQ(calls, 1);
    te_free(pure);
}

TEST(HexFormulaTest, CallerFunctionsAndClosures) {
    double factor = 10;
    double x = 2;
    te_binding bindings[] = {
        {"sum3", fn(sum3), TE_FUNCTION3 | TE_FLAG_PURE},
        {"scaled", fn(scaled), TE_CLOSURE1, &factor},
        {"sum7", fn(sum7), TE_FUNCTION7},
        {"x", &x},
    };
    EXPECT_DOUBLE_EQ(evaluate("sum3(1, 2, x)", bindings, 4), 5);
    // The closure gets &factor as its first argument and takes x alone as its operand: 10*2, then
    // + 1, gives 21.
    EXPECT_DOUBLE_EQ(evaluate("scaled x + 1", bindings, 4), 21);
    EXPECT_DOUBLE_EQ(evaluate("sum7(1,2,3,4,5,6,x)", bindings, 4), 23);
    // The number of arguments must match exactly, and a function of several needs its parentheses.
    // A constant such as pi accepts empty parentheses but no argument.
    for (const char* text : {"sum3(1,2)", "sum3(1,2,3,4)", "sum3 1", "sum3()", "pi(1)", "atan2(1)"}) {
        EXPECT_EQ(te_compile(text, bindings, 4, nullptr), nullptr) << text;
    }
}

TEST(HexFormulaTest, BindingsOfAnotherKindAreSkipped) {
    double unused = 5;
    te_binding bindings[] = {{"k", &unused, TE_CONSTANT}};
    // "k" is passed over as if it were not in the text.
    EXPECT_DOUBLE_EQ(evaluate("k 3", bindings, 1), 3);
    EXPECT_TRUE(std::isnan(evaluate("2+k", bindings, 1)));
}

TEST(HexFormulaTest, SyntaxErrorsReportWhereTheScannerStopped) {
    // The position counts bytes up to the end of the token that did not fit: in "1 2" the second
    // number ends at 3. An empty text reports 1, since 0 stands for success, and a two-byte
    // character stops the scanner after its first byte.
    const std::vector<std::pair<std::string, int>> cases = {
        {"1+", 2}, {"(1", 2}, {"foo", 3}, {"", 1}, {"   ", 3}, {"2x", 2}, {"1 2", 3}, {"1)", 2},
        {"1$", 2}, {"sin", 3}, {".", 1}, {"\xC3\xA9", 1},
    };
    for (const auto& [text, position] : cases) {
        int error = -1;
        EXPECT_EQ(te_compile(text.c_str(), nullptr, 0, &error), nullptr) << text;
        EXPECT_EQ(error, position) << text;
        EXPECT_TRUE(std::isnan(te_interp(text.c_str(), nullptr))) << text;
    }
    EXPECT_EQ(te_compile(nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_TRUE(std::isnan(te_eval(nullptr)));
    te_free(nullptr);
}

TEST(HexFormulaTest, HostileNestingFailsInsteadOfExhaustingTheStack) {
    // Each parenthesis opens one more level of nesting, so this text has to be refused at a depth
    // limit.
    std::string deep(200000, '(');
    deep += "1";
    deep += std::string(200000, ')');
    EXPECT_EQ(te_compile(deep.c_str(), nullptr, 0, nullptr), nullptr);

    // No parentheses here, but sums group from the left, so every "+1" puts the tree so far one
    // level deeper.
    std::string longSum = "1";
    for (int i = 0; i < 200000; ++i) longSum += "+1";
    EXPECT_EQ(te_compile(longSum.c_str(), nullptr, 0, nullptr), nullptr);

    // A wide tree of calls only, shallow but with tens of thousands of nodes.
    std::string wide = "1";
    // Each round doubles the text: after 14 there are 2^14 = 16384 ones under 16383 calls, or
    // 32767 nodes at a depth of only 14. A depth limit alone would let it through.
    for (int level = 0; level < 14; ++level) wide = "pow(" + wide + "," + wide + ")";
    EXPECT_EQ(te_compile(wide.c_str(), nullptr, 0, nullptr), nullptr);

    // Ordinary sizes still compile.
    std::string nested(100, '(');
    nested += "2";
    nested += std::string(100, ')');
    EXPECT_DOUBLE_EQ(te_interp(nested.c_str(), nullptr), 2);
    std::string sum = "1";
    // 999 additions to the first 1 make 1000. Any change to the limits must still admit a sum of
    // this length.
    for (int i = 0; i < 999; ++i) sum += "+1";
    EXPECT_DOUBLE_EQ(te_interp(sum.c_str(), nullptr), 1000);
}

TEST(HexFormulaTest, PrintDumpsOneLinePerNode) {
    double h = 0;
    te_binding bindings[] = {{"h", &h}};
    te_node* tree = te_compile("h+2", bindings, 1, nullptr);
    ASSERT_NE(tree, nullptr);
    testing::internal::CaptureStdout();
    te_print(tree);
    std::string out = testing::internal::GetCapturedStdout();
    // A function node prints its arity and the addresses of its children, which follow indented by
    // one space. Addresses differ from run to run, so the expected text is built from the live
    // tree, before te_free.
    char expected[256];
    std::snprintf(expected, sizeof expected, "f2 %p %p\n bound %p\n 2.000000\n",
                  static_cast<const void*>(tree->children[0].get()), static_cast<const void*>(tree->children[1].get()),
                  static_cast<const void*>(&h));
    EXPECT_EQ(out, expected);
    te_free(tree);
}
