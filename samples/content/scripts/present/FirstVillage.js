// The first village, present period: the square where the journey closes.

function init() {
	setFlag("villageSeen");
}
