// Directives inside comments, strings and regular expressions are text; a line break may
// separate #if from its condition.
class Main {
    static function main() {
        // #if A trace(100); #end
        /* #if B
           trace(101);
           #end */
        trace("#if A not a directive #end");
        trace('#else #end \' #if B');
        trace("escaped \\"); #if A trace(1); #end
        var r = ~/#if A[\/]#end/;
        trace(r.match("#if A/#end"));
        #if
        A
            trace(2);
        #elseif
            (B)
            trace(3);
        #end
        var x = 10 / 2 #if B + 3 #end;
        trace(x);
        #if C trace(4); /* #end */ #end trace(5);
    }
}
