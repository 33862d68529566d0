# Draws bench/results.png from the data files that report.py writes.
# Usage: gnuplot -e "data='DIR'; out='FILE.png'" bench/chart.gp
set terminal pngcairo size 1600,1150 font "sans,11"
set output out
set multiplot layout 2,2 title "Launcher performance (bench/run)" font "sans,14"
set style fill solid 0.6 border -1
set boxwidth 0.6
set grid ytics
set key off
# Room above the bars for their labels.
set offsets 0, 0, graph 0.1, 0

# Top left: whole launches as per-pair ratios to plain java with the same
# property: box from quartile to quartile, whiskers 10th to 90th percentile,
# the bar across at the median.
set title "Launching a tiny Java program: time / plain java's, per interleaved pair\n(box: quartiles, whiskers: 10th-90th percentile, line and label: median)"
set ylabel "pair ratio to plain java"
set xrange [-0.6:3.6]
set yrange [*:*]
set xtics nomirror font ",10"
plot data."/launch.dat" using 0:4:3:6:5:xtic(1) with candlesticks \
       whiskerbars 0.5 lc rgb "#4477aa", \
     ''                using 0:2:2:2:2 with candlesticks lc rgb "black" lw 2, \
     ''                using 0:6:(sprintf("×%.3f", $2)) with labels offset 0,1 font ",10", \
     1 with lines dt 2 lc rgb "#aa3333"

# Top right: the launcher's own cost against the floor, measured plainly.
# The dashed line is the target, 1.5 times the floor (the first row).
stats data."/cost.dat" every ::0::0 using 2 name "floor" nooutput
set title "The launcher's own cost: time added to starting /bin/true (javapath /bin/true)\n(median of per-round differences, whiskers: quartiles, label: ×floor, dashed: 1.5 × floor)"
set ylabel "own cost (ms)"
set xrange [-0.6:3.6]
set yrange [0:*]
plot floor_max * 1.5 with lines dt 2 lc rgb "#aa3333", \
     data."/cost.dat" using 0:2:xtic(1) with boxes lc rgb "#66aa55", \
     ''              using 0:2:3:4 with yerrorbars lc rgb "black" pt 0, \
     ''              using 0:($4*1.04):(sprintf("%.2f ms, ×%.2f", $2, $5)) with labels offset 0,0.8 font ",10"

# Bottom left: the start-up cache on clojure and Saxon-HE, per runtime.
set title "Start-up cache on clojure and Saxon-HE, per runtime\n(median, whiskers: quartiles, label: ratio to java -jar)"
set ylabel "wall-clock time (ms)"
set xrange [-0.8:*]
set yrange [0:*]
set xtics rotate by -20 font ",10"
plot data."/cache.dat" using 1:3:7:xtic(2) with boxes lc variable, \
     ''               using 1:3:4:5 with yerrorbars lc rgb "black" pt 0, \
     ''               using 1:($5*1.03):(sprintf("×%.2f", $6)) with labels offset 0,0.8 font ",10"
set xtics norotate

# Bottom right: how the microbenchmarks grow with their input, both axes as
# multiples of the smallest size; linear growth runs along the dashed line,
# constant time along the bottom.
set offsets 0, 0, 0, 0
set title "Microbenchmarks: growth of time against growth of input\n(dashed: linear; below it: less than linear)"
set logscale xy
set xlabel "input size, as a multiple of the smallest one"
set ylabel "time, as a multiple of the smallest input's"
set xrange [0.8:*]
set yrange [0.5:*]
set xtics auto font ",10" mirror
set format y "%g"
set key inside left top vertical Left reverse font ",10" samplen 2
plot for [i=0:7] data."/micro.dat" index i using 1:2 with linespoints \
     lw 2 pt 7 title columnheader(1), \
     x with lines dt 2 lw 2 lc rgb "black" title "linear"
unset multiplot
