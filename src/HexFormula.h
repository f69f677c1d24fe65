// The formula language of biome scenery weights: double-precision arithmetic
// with + - * / % ^, unary signs, the comma operator, a fixed table of built-in
// functions (abs, acos, asin, atan, atan2, ceil, cos, cosh, e, exp, fac, floor,
// ln, log, log10, ncr, npr, pi, pow, sin, sinh, sqrt, tan, tanh) and names
// bound by the caller to its own variables, functions and closures.
//
// te_compile turns a text into a tree once (folding the parts that depend on
// constants only); te_eval evaluates it as often as wanted, reading bound
// variables afresh each time; te_free releases it. Nothing is kept between
// calls, so trees compiled on different threads are independent; the bound
// variables must outlive every evaluation of the trees that use them.
#pragma once

#include <memory>
#include <vector>

// Kind codes of bindings and tree nodes (low five bits), plus the pure flag.
enum {
    TE_VARIABLE = 0,  // a double read through its address at evaluation time
    TE_CONSTANT = 1,  // tree nodes only: a double held in the node
    TE_FUNCTION0 = 8, // TE_FUNCTION0 + n: function of n doubles (n from 0 to 7)
    TE_FUNCTION1, TE_FUNCTION2, TE_FUNCTION3, TE_FUNCTION4, TE_FUNCTION5, TE_FUNCTION6, TE_FUNCTION7,
    TE_CLOSURE0 = 16, // TE_CLOSURE0 + n: called with the context first, then n doubles
    TE_CLOSURE1, TE_CLOSURE2, TE_CLOSURE3, TE_CLOSURE4, TE_CLOSURE5, TE_CLOSURE6, TE_CLOSURE7,
    TE_FLAG_PURE = 32 // the result depends only on the arguments: constant calls fold at compile time
};

// One name the caller binds; the caller owns the table and what it points to.
struct te_binding {
    const char* name;    // identifier, matched exactly
    const void* address; // a variable's double, or the function (cast to an untyped pointer)
    int kind = TE_VARIABLE;
    void* context = nullptr; // a closure's first argument
};

// A node of a compiled tree, owned by whoever compiled it and released with te_free.
struct te_node {
    int kind = TE_CONSTANT;
    double value = 0;               // a constant's value
    const double* bound = nullptr;  // a variable's double
    const void* function = nullptr; // a function's or closure's code
    void* context = nullptr;        // a closure's first argument
    std::vector<std::unique_ptr<te_node>> children; // one per argument, in order
};

// The tree of a formula, or null when it does not compile. errorPosition (if
// given) is 0 on success, otherwise the number of characters consumed when
// the scanner stopped, at least 1.
te_node* te_compile(const char* expression, const te_binding* bindings, int bindingCount,
                    int* errorPosition);

// The value of a tree; not-a-number for a null node.
double te_eval(const te_node* node);

// Releases a tree (null is allowed).
void te_free(te_node* node);

// Compiles without bindings, evaluates and frees; not-a-number when the text
// does not compile.
double te_interp(const char* expression, int* errorPosition);

// Debug dump of a tree on standard output, one line per node.
void te_print(const te_node* node);
