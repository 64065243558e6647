// The shared library is made of the layer archives; this file only gives the
// target a source of its own.
