// MagiMachinesInterior, antik period: inside the workshop, the time machine.

function init() {
	if( hasFlag("cogFound") )
		return;
}

function on_inside() {
	cog.talk("BZZT. Visitor detected.");
	wait(0.3);
	hero.talk("So this is the time machine...");
}

function act_cog() {
	if( !hasFlag("cogFound") ) {
		this.talk("Spare part dispensed. Please return it to the yard machine.");
		getItem("Cog");
		setFlag("cogFound");
	} else
		this.talk("BZZT. Have a productive day.");
}

function act_timeMachine() {
	var answer = ask("Start the time machine?", ["Yes", "No"]);
	if( answer == 0 )
		announce("The dials spin, but nothing happens. Not yet.");
}
