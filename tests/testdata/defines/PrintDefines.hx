// Prints every define of the compilation as NAME=VALUE, one a line, sorted:
//   haxe build.hxml --macro "PrintDefines.run()"
class PrintDefines {
	public static function run() {
		var defines = haxe.macro.Context.getDefines();
		var names = [for (name in defines.keys()) name];
		names.sort(Reflect.compare);
		for (name in names) Sys.println(name + "=" + defines.get(name));
	}
}
