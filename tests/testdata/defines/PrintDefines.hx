// Prints every define of a build as NAME=VALUE, one a line, and ends haxe:
//   haxe build.hxml --macro "PrintDefines.run()" > build.defines
// It prints when the first class is built: after every --macro, libraries' too, and before
// any function body is typed, so that a build with type errors still gives its defines.
class PrintDefines {
	public static function run() {
		haxe.macro.Compiler.addGlobalMetadata("", "@:build(PrintDefines.print())");
	}

	static function print() {
		var defines = haxe.macro.Context.getDefines();
		for (name in defines.keys()) Sys.println(name + "=" + defines.get(name));
		Sys.exit(0);
		return null;
	}
}
