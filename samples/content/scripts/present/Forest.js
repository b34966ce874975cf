// Forest, present period: the hero's first steps into the wood, and the old plate in the glade that
// opens the grid before the time machine's pad.

function on_enter() {
	if( hasFlag("entered") )
		return;
	hero.talk("So this is the forest everybody talks about.");
	setFlag("entered");
}

function act_prophet() {
	if( this.ask("Do you hear the machines, child?") )
		this.talk("Then time itself calls you. Step on the old plate in the glade, then go east.");
	else
		this.talk("You will. Soon.");
}

// The plate opens the grid for good: the doors keep their state in the level's record. The line
// names the way on, the time machine's pad behind the grid, which takes the hero only once he
// stands fully on it.
function act_plate() {
	if( !plate.active || grid1.active )
		return;
	grid1.active = true;
	grid2.active = true;
	hero.talk("The grid at the road's end is open: I must stand right on its pad.");
}
