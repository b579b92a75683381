// Emscripten bundles old SDL headers that an include would silently find; the page's build takes
// none of them.
#error "the web build includes no SDL header"
