/*
 * Turns formula text into a tree of te_node and computes values from it. te_compile runs a
 * Compiler, whose scanner holds one current token while the grammar rules consume tokens and
 * return owned subtrees; failure travels through the token type instead of a return value. An
 * accepted tree then goes through optimize, which folds constant parts in place by calling
 * te_eval. te_eval walks the tree recursively and has callFunction or callClosure cast the stored
 * untyped pointer back to the signature that the arity in the kind code calls for.
 */
#include "HexFormula.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string_view>

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();
// The largest uint32_t, which a double holds exactly. Larger inputs have to be caught before the
// cast, because converting an out-of-range double to an integer is undefined.
constexpr double UINT32_LIMIT = 4294967295.0;

// Strips the flags above the low five bits: TE_FUNCTION2 | TE_FLAG_PURE is 10 + 32 = 42, and 42 &
// 31 gives 10 again.
int kindCode(int kind) { return kind & 0x1F; }
bool isFunction(int kind) { return kindCode(kind) >= TE_FUNCTION0 && kindCode(kind) <= TE_FUNCTION7; }
bool isClosure(int kind) { return kindCode(kind) >= TE_CLOSURE0 && kindCode(kind) <= TE_CLOSURE7; }
bool isPure(int kind) { return (kind & TE_FLAG_PURE) != 0; }
// Both ranges start at a multiple of 8, so the low three bits are the argument count: 10 & 7 = 2
// for TE_FUNCTION2, 19 & 7 = 3 for TE_CLOSURE3. Variables and constants count as 0.
int arityOf(int kind) { return isFunction(kind) || isClosure(kind) ? kindCode(kind) & 7 : 0; }

// The untyped address serves two purposes: it is cast back for the call, and isOperator compares
// it to tell one operator from another.
template <typename F>
const void* addressOf(F* f) {
    return reinterpret_cast<const void*>(f);
}

// Built-in functions. The integer ones work in 32 bits and give infinity as
// soon as a result would not fit.
double add(double a, double b) { return a + b; }
double sub(double a, double b) { return a - b; }
double mul(double a, double b) { return a * b; }
double divide(double a, double b) { return a / b; }
// The result takes the sign of the left operand, as fmod defines it: -7 % 3 is -1, not 2.
double modulo(double a, double b) { return std::fmod(a, b); }
double power(double a, double b) { return std::pow(a, b); }
double negate(double a) { return -a; }
double comma(double, double b) { return b; }

double absolute(double a) { return std::fabs(a); }
double arcCos(double a) { return std::acos(a); }
double arcSin(double a) { return std::asin(a); }
double arcTan(double a) { return std::atan(a); }
double arcTan2(double y, double x) { return std::atan2(y, x); }
double ceiling(double a) { return std::ceil(a); }
double cosine(double a) { return std::cos(a); }
double cosineH(double a) { return std::cosh(a); }
double eulerE() { return 2.718281828459045; }
double exponential(double a) { return std::exp(a); }
double flooring(double a) { return std::floor(a); }
double naturalLog(double a) { return std::log(a); }
// Base 10, and reached by two names: log(100) and log10(100) are both 2, while ln is the natural
// logarithm.
double commonLog(double a) { return std::log10(a); }
double piValue() { return 3.141592653589793; }
double sine(double a) { return std::sin(a); }
double sineH(double a) { return std::sinh(a); }
double squareRoot(double a) { return std::sqrt(a); }
double tangent(double a) { return std::tan(a); }
double tangentH(double a) { return std::tanh(a); }

// Drops the fraction first, so 5.9 gives 5! = 120. 12! = 479001600 still fits in 32 bits and 13! =
// 6227020800 does not, so the loop ends by its 13th round however large the argument is.
double factorial(double a) {
    if (std::isnan(a)) return NOT_A_NUMBER; // would otherwise be an undefined conversion
    if (a < 0.0) return NOT_A_NUMBER;
    if (a > UINT32_LIMIT) return INFINITE;
    auto u = static_cast<uint32_t>(a);
    uint64_t result = 1;
    for (uint64_t i = 1; i <= u; ++i) {
        result *= i;
        if (result > UINT32_MAX) return INFINITE;
    }
    return static_cast<double>(result);
}

// Builds the value one factor at a time; after round i the result is the number of ways to choose
// i from un - ur + i, so each division is exact. For n = 5, r = 3, ur becomes 2, round 1 gives 4 /
// 1 = 4 and round 2 gives 4 * 5 / 2 = 10.
double combinations(double n, double r) {
    // Comparisons with not-a-number are false, so the range tests below would let it through to
    // the casts.
    if (std::isnan(n) || std::isnan(r)) return NOT_A_NUMBER;
    if (n < 0.0 || r < 0.0 || n < r) return NOT_A_NUMBER;
    if (n > UINT32_LIMIT || r > UINT32_LIMIT) return INFINITE;
    auto un = static_cast<uint32_t>(n);
    auto ur = static_cast<uint32_t>(r);
    // Choosing r or leaving out r gives the same count, so the smaller of the two is used to
    // shorten the loop.
    if (ur > un / 2) ur = un - ur;
    uint64_t result = 1;
    for (uint64_t i = 1; i <= ur; ++i) {
        result *= un - ur + i;
        // Tested on the product before the division. Since the result stays within 32 bits between
        // rounds and the factor does too, the 64-bit multiplication cannot overflow.
        if (result > UINT32_MAX) return INFINITE;
        result /= i;
    }
    return static_cast<double>(result);
}

// npr(5, 2) is 10 * 2 = 20. The 32-bit limit applies to each factor on its own; the product is an
// ordinary double and may be larger.
double permutations(double n, double r) { return combinations(n, r) * factorial(r); }

// The arity in kind must match the real signature of function, since callFunction chooses its cast
// from kind alone.
struct Builtin {
    std::string_view name;
    const void* function;
    int kind;
};

// Sorted by name: searched by bisection.
const Builtin BUILTINS[] = {
    {"abs", addressOf(absolute), TE_FUNCTION1 | TE_FLAG_PURE},
    {"acos", addressOf(arcCos), TE_FUNCTION1 | TE_FLAG_PURE},
    {"asin", addressOf(arcSin), TE_FUNCTION1 | TE_FLAG_PURE},
    {"atan", addressOf(arcTan), TE_FUNCTION1 | TE_FLAG_PURE},
    {"atan2", addressOf(arcTan2), TE_FUNCTION2 | TE_FLAG_PURE},
    {"ceil", addressOf(ceiling), TE_FUNCTION1 | TE_FLAG_PURE},
    {"cos", addressOf(cosine), TE_FUNCTION1 | TE_FLAG_PURE},
    {"cosh", addressOf(cosineH), TE_FUNCTION1 | TE_FLAG_PURE},
    {"e", addressOf(eulerE), TE_FUNCTION0 | TE_FLAG_PURE},
    {"exp", addressOf(exponential), TE_FUNCTION1 | TE_FLAG_PURE},
    {"fac", addressOf(factorial), TE_FUNCTION1 | TE_FLAG_PURE},
    {"floor", addressOf(flooring), TE_FUNCTION1 | TE_FLAG_PURE},
    {"ln", addressOf(naturalLog), TE_FUNCTION1 | TE_FLAG_PURE},
    {"log", addressOf(commonLog), TE_FUNCTION1 | TE_FLAG_PURE},
    {"log10", addressOf(commonLog), TE_FUNCTION1 | TE_FLAG_PURE},
    {"ncr", addressOf(combinations), TE_FUNCTION2 | TE_FLAG_PURE},
    {"npr", addressOf(permutations), TE_FUNCTION2 | TE_FLAG_PURE},
    {"pi", addressOf(piValue), TE_FUNCTION0 | TE_FLAG_PURE},
    {"pow", addressOf(power), TE_FUNCTION2 | TE_FLAG_PURE},
    {"sin", addressOf(sine), TE_FUNCTION1 | TE_FLAG_PURE},
    {"sinh", addressOf(sineH), TE_FUNCTION1 | TE_FLAG_PURE},
    {"sqrt", addressOf(squareRoot), TE_FUNCTION1 | TE_FLAG_PURE},
    {"tan", addressOf(tangent), TE_FUNCTION1 | TE_FLAG_PURE},
    {"tanh", addressOf(tangentH), TE_FUNCTION1 | TE_FLAG_PURE},
};

// The bisection finds the first entry not less than name, which may be a different one: "co" lands
// on "cos". Hence the equality test. An entry added out of order could make other names
// unfindable. Matching is case-sensitive.
const Builtin* findBuiltin(std::string_view name) {
    auto it = std::lower_bound(std::begin(BUILTINS), std::end(BUILTINS), name,
                               [](const Builtin& b, std::string_view n) { return b.name < n; });
    if (it != std::end(BUILTINS) && it->name == name) return it;
    return nullptr;
}

// Null means that nothing has been recognised yet and keeps the loop in nextToken running; the
// rest are results of a scan.
enum class Token { Null, Error, End, Separator, Open, Close, Number, Variable, Infix, Call };

// Recursive-descent compiler. Once a token is an error every rule stops
// consuming, the descent unwinds, and te_compile sees the error.
class Compiler {
public:
    // Only the pointers are kept, so text and table must stay valid until compile returns. A null
    // table counts as empty whatever bindingCount says.
    Compiler(const char* text, const te_binding* bindings, int bindingCount)
        : start(text), next(text), bindings(bindings), bindingCount(bindings ? bindingCount : 0) {}

    // The rules expect the current token to be loaded already, so the first one is scanned before
    // the descent starts.
    std::unique_ptr<te_node> compile() {
        nextToken();
        return list();
    }

    // True when the whole text was one formula of an acceptable size.
    bool succeeded() const { return type == Token::End && nodeCount <= MAX_NODES; }
    int consumed() const { return static_cast<int>(next - start); }

private:
    // Moves to the next token and overwrites the fields that go with it, so a rule must save what
    // it still needs from the current token before calling this.
    void nextToken() {
        type = Token::Null;
        do {
            // The position does not move at the terminator, so further calls give End again and
            // never read past the text.
            if (*next == '\0') {
                type = Token::End;
                return;
            }
            // isalpha is undefined for negative values, which a plain char can hold for bytes
            // above 127.
            unsigned char c = static_cast<unsigned char>(*next);
            if ((c >= '0' && c <= '9') || c == '.') {
                char* end = nullptr;
                // strtod also takes an exponent, so 2e3 is one token worth 2000. Signs never get
                // here: they are tokens of their own and belong to signedOperand or sum.
                value = std::strtod(next, &end);
                if (end == next) {
                    type = Token::Error; // a lone "." is no number
                } else {
                    next = end;
                    type = Token::Number;
                }
            } else if (std::isalpha(c)) {
                const char* identifier = next;
                while (std::isalpha(static_cast<unsigned char>(*next)) ||
                       std::isdigit(static_cast<unsigned char>(*next)) || *next == '_') {
                    ++next;
                }
                lookUp(std::string_view(identifier, static_cast<size_t>(next - identifier)));
            } else {
                // Stepping past the character first means that a rejected one is counted by
                // consumed: for "2$" the error position is 2. White space leaves the type at Null,
                // so the loop goes on.
                ++next;
                switch (c) {
                case '+': infix(add); break;
                case '-': infix(sub); break;
                case '*': infix(mul); break;
                case '/': infix(divide); break;
                case '^': infix(power); break;
                case '%': infix(modulo); break;
                case '(': type = Token::Open; break;
                case ')': type = Token::Close; break;
                case ',': type = Token::Separator; break;
                case ' ': case '\t': case '\n': case '\r': break;
                default: type = Token::Error; break;
                }
            }
        } while (type == Token::Null);
    }

    // The same token serves signs and two-operand operators: "-" carries sub in both cases, and
    // signedOperand turns it into negate where an operand is due.
    void infix(double (*f)(double, double)) {
        type = Token::Infix;
        function = addressOf(f);
    }

    // The caller's bindings are searched before the built-in table, so a binding named "e" hides
    // the constant. Among bindings with the same name the first one wins.
    void lookUp(std::string_view name) {
        const void* address = nullptr;
        int bindingKind = 0;
        void* bindingContext = nullptr;
        bool found = false;
        for (int i = 0; i < bindingCount; ++i) {
            // The identifier is a slice of the formula with no terminator of its own, so it is
            // compared as a view over its full length.
            if (bindings[i].name && name == bindings[i].name) {
                address = bindings[i].address;
                bindingKind = bindings[i].kind;
                bindingContext = bindings[i].context;
                found = true;
                break;
            }
        }
        if (!found) {
            const Builtin* builtin = findBuiltin(name);
            if (!builtin) {
                type = Token::Error;
                return;
            }
            address = builtin->function;
            bindingKind = builtin->kind;
        }
        if (kindCode(bindingKind) == TE_VARIABLE) {
            type = Token::Variable;
            bound = static_cast<const double*>(address);
        } else if (isFunction(bindingKind) || isClosure(bindingKind)) {
            type = Token::Call;
            // Kept with its flags, so that the node made from this token still tells optimize
            // whether the call is pure.
            kind = bindingKind;
            function = address;
            context = bindingContext;
        }
        // Any other kind: the name is passed over and scanning goes on.
    }

    // Every node is made here, so that a hostile formula cannot build a tree
    // deep enough to exhaust the stack when it is evaluated or freed. The
    // error token stops the descent early, but a leaf or call scans on and may
    // replace it, so te_compile also checks the count itself.
    std::unique_ptr<te_node> makeNode(int nodeKind) {
        // A node is returned even past the limit, so the rules can use the result without a null
        // test.
        if (++nodeCount > MAX_NODES) type = Token::Error;
        auto node = std::make_unique<te_node>();
        node->kind = nodeKind;
        return node;
    }

    std::unique_ptr<te_node> call(int nodeKind, const void* f, void* ctx = nullptr) {
        auto node = makeNode(nodeKind);
        node->kind = nodeKind;
        node->function = f;
        node->context = ctx;
        return node;
    }

    // The children are stored in argument order, left then right, which is also the order te_eval
    // evaluates them in. The pure flag lets optimize fold the node.
    std::unique_ptr<te_node> binary(double (*f)(double, double), std::unique_ptr<te_node> left,
                                           std::unique_ptr<te_node> right) {
        auto node = call(TE_FUNCTION2 | TE_FLAG_PURE, addressOf(f));
        node->children.push_back(std::move(left));
        node->children.push_back(std::move(right));
        return node;
    }

    // The type test is needed because function keeps its value from an earlier operator or call
    // after other tokens are scanned.
    bool isOperator(double (*f)(double, double)) const {
        return type == Token::Infix && function == addressOf(f);
    }

    // Every level of nesting passes through here; the depth is bounded so that
    // "((((..." cannot exhaust the stack while compiling.
    std::unique_ptr<te_node> primary() {
        // The token is set to Error instead of descending further, and the placeholder node lets
        // the callers unwind normally.
        if (depth >= MAX_DEPTH) {
            type = Token::Error;
            return makeNode(TE_CONSTANT);
        }
        ++depth;
        auto node = primaryAtDepth();
        // Lowered again on the way out, so depth measures nesting and not length: the operands of
        // 1+2+3 all start at the same depth.
        --depth;
        return node;
    }

    // primary: number | variable | call | "(" list ")"
    std::unique_ptr<te_node> primaryAtDepth() {
        switch (type) {
        case Token::Number: {
            auto node = makeNode(TE_CONSTANT);
            node->value = value;
            nextToken();
            return node;
        }
        case Token::Variable: {
            auto node = makeNode(TE_VARIABLE);
            node->bound = bound;
            nextToken();
            return node;
        }
        case Token::Call: {
            // Saved now because arguments may contain calls: in pow(sqrt(4), 2) scanning sqrt
            // overwrites kind, function and context. The node is created before nextToken for the
            // same reason.
            int arity = arityOf(kind);
            auto node = call(kind, function, isClosure(kind) ? context : nullptr);
            nextToken();
            if (arity == 0) {
                // Brackets are optional for a call without arguments, so pi and pi() are the same.
                // Once opened they must close at once.
                if (type == Token::Open) {
                    nextToken();
                    if (type != Token::Close) type = Token::Error;
                    else nextToken();
                }
            } else if (arity == 1) {
                // Takes one signed operand, with or without brackets, and leaves a following
                // operator to the caller: sqrt 4 ^ 2 is (sqrt 4) ^ 2 = 4. Brackets are read as a
                // list, so sqrt(1, 4) is sqrt 4 = 2.
                node->children.push_back(signedOperand());
            } else if (type != Token::Open) {
                type = Token::Error;
            } else {
                // Each round skips "(" or "," and reads one argument. In pow(2,3) the loop breaks
                // at ")" with i = 1, which is arity - 1. pow(2) breaks with i = 0, and pow(2,3,4)
                // runs out with "," still current, so the test after the loop turns both into
                // errors.
                int i = 0;
                for (; i < arity; ++i) {
                    nextToken();
                    // Uses sum and not list, since list would swallow the commas that separate the
                    // arguments.
                    node->children.push_back(sum());
                    if (type != Token::Separator) break;
                }
                if (type != Token::Close || i != arity - 1) type = Token::Error;
                else nextToken();
            }
            // A failed call may hold fewer children than its arity; it is
            // never evaluated, only freed, but keep its shape consistent.
            if (static_cast<int>(node->children.size()) != arity) node->kind = TE_CONSTANT;
            return node;
        }
        case Token::Open: {
            nextToken();
            // Brackets add no node of their own; they only restart the grammar at its lowest
            // precedence.
            auto node = list();
            if (type != Token::Close) type = Token::Error;
            else nextToken();
            return node;
        }
        default: {
            auto node = makeNode(TE_CONSTANT);
            node->value = NOT_A_NUMBER;
            // End also gets here when an operand is missing, as in "1+". It has to become Error,
            // or succeeded would take the text as complete.
            type = Token::Error;
            return node;
        }
        }
    }

    // signed: {"+" | "-"} primary
    std::unique_ptr<te_node> signedOperand() {
        // Signs are counted in a loop, so a long run of them adds neither recursion nor tree
        // depth: --3 is just 3, and ---3 gets a single negate node.
        bool negative = false;
        while (isOperator(add) || isOperator(sub)) {
            if (isOperator(sub)) negative = !negative;
            nextToken();
        }
        auto operand = primary();
        if (!negative) return operand;
        auto node = call(TE_FUNCTION1 | TE_FLAG_PURE, addressOf(negate));
        node->children.push_back(std::move(operand));
        return node;
    }

    // exponent: signed {"^" signed}, left to right
    std::unique_ptr<te_node> exponent() {
        // Signs bind tighter than the power, so -2^2 is (-2)^2 = 4. Grouping runs from the left:
        // 2^3^2 is (2^3)^2 = 64.
        auto node = signedOperand();
        while (isOperator(power)) {
            nextToken();
            node = binary(power, std::move(node), signedOperand());
        }
        return node;
    }

    // product: exponent {("*" | "/" | "%") exponent}
    std::unique_ptr<te_node> product() {
        auto node = exponent();
        while (isOperator(mul) || isOperator(divide) || isOperator(modulo)) {
            // The operator is copied before nextToken, because scanning the right operand can
            // replace function.
            auto f = reinterpret_cast<double (*)(double, double)>(const_cast<void*>(function));
            nextToken();
            node = binary(f, std::move(node), exponent());
        }
        return node;
    }

    // sum: product {("+" | "-") product}
    std::unique_ptr<te_node> sum() {
        auto node = product();
        while (isOperator(add) || isOperator(sub)) {
            auto f = reinterpret_cast<double (*)(double, double)>(const_cast<void*>(function));
            nextToken();
            // The tree so far becomes the left child, which groups from the left: 10-4-3 is
            // (10-4)-3 = 3. Long sums therefore grow deep on the left, bounded by MAX_NODES and
            // not by MAX_DEPTH.
            node = binary(f, std::move(node), product());
        }
        return node;
    }

    // list: sum {"," sum}; a comma pair is worth its right side
    std::unique_ptr<te_node> list() {
        // 1,2,3 becomes comma(comma(1,2),3), worth 3. The left sides are still evaluated, so an
        // impure call there does run.
        auto node = sum();
        while (type == Token::Separator) {
            nextToken();
            node = binary(comma, std::move(node), sum());
        }
        return node;
    }

    static constexpr int MAX_DEPTH = 1000;    // nesting levels of parentheses and calls
    static constexpr size_t MAX_NODES = 10000; // nodes of one tree

    const char* start;
    const char* next; // scanning position
    int depth = 0;        // current nesting level
    size_t nodeCount = 0; // nodes made so far
    const te_binding* bindings;
    int bindingCount;

    // The current token.
    Token type = Token::Null;
    // These fields mean something only while type is the matching token; under other tokens they
    // hold leftovers.
    double value = 0;               // a number's value
    const double* bound = nullptr;  // a variable's double
    const void* function = nullptr; // an operator's or call's function
    void* context = nullptr;        // a closure's context
    int kind = 0;                   // a call's kind code
};

// Turns every pure call whose arguments all fold to constants into a constant.
void optimize(te_node& node) {
    int k = kindCode(node.kind);
    if (k == TE_CONSTANT || k == TE_VARIABLE) return;
    // Returns before visiting the children, so the arguments of an impure call stay as written: in
    // f(1+2) the sum is computed at each evaluation.
    if (!isPure(node.kind)) return;
    bool known = true;
    for (auto& child : node.children) {
        optimize(*child);
        // The children were optimized first, so one that folded already shows as a constant here.
        // In 2*pi*x the inner 2*pi folds to one number, while the outer product stays because x is
        // a variable.
        if (child->kind != TE_CONSTANT) known = false;
    }
    // Also true for a pure call without arguments, so pi turns into a plain constant.
    if (known) {
        // Has to come before the children are cleared, since te_eval reads them.
        double folded = te_eval(&node);
        node.children.clear();
        node.kind = TE_CONSTANT;
        node.value = folded;
        node.function = nullptr;
        node.context = nullptr;
    }
}

// The signature given here must be the one the function really has; calling through any other type
// is undefined. For caller functions that rests on the kind in their binding.
template <typename R, typename... A>
R (*asFunction(const void* f))(A...) {
    return reinterpret_cast<R (*)(A...)>(const_cast<void*>(f));
}

// a must hold at least as many values as the arity. Since arityOf masks with 7, the default case
// is exactly seven arguments.
double callFunction(const te_node& node, const double* a) {
    const void* f = node.function;
    switch (arityOf(node.kind)) {
    case 0: return asFunction<double>(f)();
    case 1: return asFunction<double, double>(f)(a[0]);
    case 2: return asFunction<double, double, double>(f)(a[0], a[1]);
    case 3: return asFunction<double, double, double, double>(f)(a[0], a[1], a[2]);
    case 4: return asFunction<double, double, double, double, double>(f)(a[0], a[1], a[2], a[3]);
    case 5: return asFunction<double, double, double, double, double, double>(f)(a[0], a[1], a[2], a[3], a[4]);
    case 6:
        return asFunction<double, double, double, double, double, double, double>(f)(a[0], a[1], a[2], a[3], a[4],
                                                                                     a[5]);
    default:
        return asFunction<double, double, double, double, double, double, double, double>(f)(a[0], a[1], a[2], a[3],
                                                                                             a[4], a[5], a[6]);
    }
}

// As callFunction, but the context stored in the node goes in front of the doubles.
double callClosure(const te_node& node, const double* a) {
    const void* f = node.function;
    void* c = node.context;
    switch (arityOf(node.kind)) {
    case 0: return asFunction<double, void*>(f)(c);
    case 1: return asFunction<double, void*, double>(f)(c, a[0]);
    case 2: return asFunction<double, void*, double, double>(f)(c, a[0], a[1]);
    case 3: return asFunction<double, void*, double, double, double>(f)(c, a[0], a[1], a[2]);
    case 4: return asFunction<double, void*, double, double, double, double>(f)(c, a[0], a[1], a[2], a[3]);
    case 5:
        return asFunction<double, void*, double, double, double, double, double>(f)(c, a[0], a[1], a[2], a[3], a[4]);
    case 6:
        return asFunction<double, void*, double, double, double, double, double, double>(f)(c, a[0], a[1], a[2], a[3],
                                                                                           a[4], a[5]);
    default:
        return asFunction<double, void*, double, double, double, double, double, double, double>(f)(
            c, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    }
}

// Prints a node before its children, each level one column further right. A call line lists the
// addresses of its children in argument order.
void printNode(const te_node& node, int depth) {
    std::printf("%*s", depth, "");
    int k = kindCode(node.kind);
    if (k == TE_CONSTANT) {
        std::printf("%f\n", node.value);
    } else if (k == TE_VARIABLE) {
        std::printf("bound %p\n", static_cast<const void*>(node.bound));
    } else if (isFunction(node.kind) || isClosure(node.kind)) {
        std::printf("f%d", arityOf(node.kind));
        for (const auto& child : node.children) std::printf(" %p", static_cast<const void*>(child.get()));
        std::printf("\n");
        for (const auto& child : node.children) printNode(*child, depth + 1);
    }
}

} // namespace

te_node* te_compile(const char* expression, const te_binding* bindings, int bindingCount, int* errorPosition) {
    // A null text is reported at position 1, since 0 stands for success.
    if (!expression) {
        if (errorPosition) *errorPosition = 1;
        return nullptr;
    }
    Compiler compiler(expression, bindings, bindingCount);
    std::unique_ptr<te_node> root = compiler.compile();
    if (!compiler.succeeded()) {
        // Nothing may have been consumed, as with an empty text or a lone ".", and 0 would read as
        // success. The partial tree is freed when root goes out of scope.
        if (errorPosition) *errorPosition = std::max(compiler.consumed(), 1);
        return nullptr;
    }
    // Runs only on accepted trees, where each call has as many children as its arity; te_eval
    // relies on that while folding.
    optimize(*root);
    if (errorPosition) *errorPosition = 0;
    return root.release();
}

// Recursion follows the depth of the tree, which the node limit of the compiler bounds.
double te_eval(const te_node* node) {
    if (!node) return NOT_A_NUMBER;
    int k = kindCode(node->kind);
    if (k == TE_CONSTANT) return node->value;
    if (k == TE_VARIABLE) return node->bound ? *node->bound : NOT_A_NUMBER;
    if (!isFunction(node->kind) && !isClosure(node->kind)) return NOT_A_NUMBER;
    // Seven is the highest arity the kind code can express. Only the first arity elements are set,
    // and the call reads no others.
    double arguments[7];
    int arity = arityOf(node->kind);
    // Arguments are evaluated left to right before the call, so impure caller
    // functions see a fixed order.
    for (int i = 0; i < arity; ++i) arguments[i] = te_eval(node->children[static_cast<size_t>(i)].get());
    return isClosure(node->kind) ? callClosure(*node, arguments) : callFunction(*node, arguments);
}

// Destroying the root destroys its children through their owning pointers, so only a root may be
// passed, and only once.
void te_free(te_node* node) {
    // The tree was made by te_compile, which hands over the root it owned.
    std::unique_ptr<te_node> owned(node);
}

// With no bindings, only built-in names are known. Not-a-number can also be a real result, as for
// 0/0; errorPosition tells the two apart, being 0 when the text compiled.
double te_interp(const char* expression, int* errorPosition) {
    te_node* root = te_compile(expression, nullptr, 0, errorPosition);
    if (!root) return NOT_A_NUMBER;
    double result = te_eval(root);
    te_free(root);
    return result;
}

void te_print(const te_node* node) {
    if (node) printNode(*node, 0);
}
