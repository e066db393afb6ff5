// A type error in a selected branch: Haxe must place it at the same line and characters.
class Main {
    static function main() {
        #if A var unused = 0; #end trace(1);
        #if B
            var n:Int = true;
        #else
            var n:Int = 2;
        #end
        trace(n);
    }
}
