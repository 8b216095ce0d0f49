UTF-8
3
//#TAGS
//#a
//@SortIndications: Qh8*; e7-e8P+
//@tmpreg=64,p.tmpReg
{ FEN: 7k/8/8/8/8/8/8/K7 }
