// Forest, present period: the hero's first steps into the wood.

function on_enter() {
	if( hasFlag("entered") )
		return;
	hero.talk("So this is the forest everybody talks about.");
	setFlag("entered");
}

function act_prophet() {
	if( ask("Do you hear the machines, child?") )
		this.talk("Then time itself calls you. Go east, and do not look back.");
	else
		this.talk("You will. Soon.");
}
